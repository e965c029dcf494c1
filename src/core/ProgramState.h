#pragma once
// The one owner of the program's state: the settings and date names, the three buffers,
// the four pattern lists, the picture-loader host, the change pipeline wired to the lists,
// the desktop view, the command line and what the run knows of its data files. Made in
// three places only: the program's start, muraltoctl's start and the tests' fixture; while
// it lives, the accessors (Setting(), WallpaperBuffer(), Pipeline()...) reach its members.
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
