#include "SharedLibrary.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace muralto {

bool IsLoadableObject(const std::string& path) {
    Elf64_Ehdr header{};
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return false;
    static const uint16_t machine = [] {
        Elf64_Ehdr self{};
        std::ifstream exe("/proc/self/exe", std::ios::binary);
        exe.read(reinterpret_cast<char*>(&self), sizeof self);
        return self.e_machine;
    }();
    return header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_type == ET_DYN &&
           header.e_machine == machine;
}

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::string& path, std::string& why) {
    if (!IsLoadableObject(path)) {
        why = "not a shared object for this machine";
        return nullptr;
    }
    return Load(path, why);
}

std::unique_ptr<SharedLibrary> SharedLibrary::OpenInstalled(const std::string& soname,
                                                            std::string& why) {
    if (soname.empty() || soname.find('/') != std::string::npos) {
        why = "not a library name";
        return nullptr;
    }
    return Load(soname, why);
}

std::unique_ptr<SharedLibrary> SharedLibrary::Load(const std::string& path, std::string& why) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        why = error ? error : "cannot be loaded";
        return nullptr;
    }
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, path));
}

SharedLibrary::~SharedLibrary() {
    dlclose(handle_);
}

void* SharedLibrary::Symbol(const char* name) const {
    void* address = dlsym(handle_, name);
    if (!address)
        return nullptr;
    // dlsym also searches the library's dependencies: accept only what lies in this one.
    Dl_info where{};
    link_map* self = nullptr;
    if (!dladdr(address, &where) || dlinfo(handle_, RTLD_DI_LINKMAP, &self) != 0 || !self ||
        !where.dli_fname || !self->l_name || std::strcmp(where.dli_fname, self->l_name) != 0)
        return nullptr;
    return address;
}

std::string LibraryTextBuffer::Bytes(int32_t length) const {
    const size_t limit = size_t(std::clamp<int32_t>(length, 0, kAllowed));
    return std::string(bytes_, strnlen(bytes_, limit));
}

} // namespace muralto
