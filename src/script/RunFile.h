#pragma once
// The launcher's bytes, as the build embedded them: the head of every compiled launcher.
#include <string_view>

namespace muralto {

std::string_view RunFileBytes();

} // namespace muralto
