#pragma once
// The picture formats read without a plug-in, by their extensions: what a folder scan
// takes as pictures before any plug-in is asked.

namespace muralto {

inline constexpr const char* kBuiltInPictureExtensions[] = {"bmp", "ico", "cur", "jpg", "jpeg"};

} // namespace muralto
