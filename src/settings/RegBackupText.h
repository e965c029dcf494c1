#pragma once
// A registry backup's text read back: what it changes, and its restore, for the tools
// menu's window and for the command line alike.
#include <string>
#include <vector>

namespace muralto {

// The changes as lines: "+ KEY", "- KEY", "+ KEY\NAME", "* KEY\NAME", "- KEY\NAME".
std::vector<std::string> RestoreChangeLines(const std::string& text);
// Restores a backup text; raises ERegistryImportError when it cannot.
void RestoreRegistryText(const std::string& text);

} // namespace muralto
