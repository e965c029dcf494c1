#pragma once
// The one owner of the program's state: the data of the run (DataState), the drawing of
// the decoration lists and the change pipeline wired to them and to the effects. Made in
// three places only: the program's start, muraltoctl's picture commands and the tests'
// fixture; while it lives, the accessors (Setting(), WallpaperBuffer(), Pipeline()...)
// reach its members.
#include <memory>

namespace muralto {

class TProgramState {
public:
    TProgramState();
    ~TProgramState();
    TProgramState(const TProgramState&) = delete;
    TProgramState& operator=(const TProgramState&) = delete;

private:
    struct Members;
    std::unique_ptr<Members> members_;
};

} // namespace muralto
