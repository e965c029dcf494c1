#pragma once
// The data a run works on: the command line and its options, the settings and date names,
// the desktop view, the three buffers, the four pattern lists, the picture-loader host and
// what the run knows of its data files. The commands that only keep data make this alone;
// the program's state (ProgramState) adds what changes the wallpaper. While it lives, the
// accessors (Setting(), WallpaperBuffer(), CalenderList()...) reach its members.
#include <memory>

namespace muralto {

class TDataState {
public:
    TDataState();
    ~TDataState();
    TDataState(const TDataState&) = delete;
    TDataState& operator=(const TDataState&) = delete;

private:
    struct Members;
    std::unique_ptr<Members> members_;
};

} // namespace muralto
