/*
 * Loads ELF shared objects with dlopen and reaches into them. Open checks the file's ELF header
 * against the running executable's machine before handing it to Load, while OpenInstalled passes a
 * bare soname so the loader's own search applies. Symbol keeps only addresses that dladdr places
 * in this very object, and ReplaceImport rewrites this object's own relocation slots for a named
 * symbol. Each SharedLibrary owns one dlopen handle and closes it when destroyed.
 */
#include "SharedLibrary.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace muralto {

bool IsLoadableObject(const std::string& path) {
    Elf64_Ehdr header{};
    std::ifstream file(path, std::ios::binary);
    // A file shorter than the 64-bit header or without the ELF magic is refused before any other
    // field is looked at.
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return false;
    // The running program's own machine, read once from its executable's header; later calls reuse
    // it.
    static const uint16_t machine = [] {
        Elf64_Ehdr self{};
        std::ifstream exe("/proc/self/exe", std::ios::binary);
        exe.read(reinterpret_cast<char*>(&self), sizeof self);
        return self.e_machine;
    }();
    // Only 64-bit ET_DYN objects for that machine pass, so a 32-bit object or an ET_REL or ET_EXEC
    // file is refused.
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
    // A slash would make dlopen take the name as a path and skip its search, so only bare names
    // are accepted; an empty name is refused too.
    if (soname.empty() || soname.find('/') != std::string::npos) {
        why = "not a library name";
        return nullptr;
    }
    return Load(soname, why);
}

std::unique_ptr<SharedLibrary> SharedLibrary::Load(const std::string& path, std::string& why) {
    // RTLD_NOW resolves every symbol at once, so a missing dependency fails here rather than at a
    // later call; RTLD_LOCAL keeps its symbols out of the global namespace for later loads.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        // When dlerror gives no text, a fixed reason is reported instead.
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
    // The file name dladdr reports for the address is compared with the name in the handle's link
    // map: only equal names mean the address lies in this object.
    if (!dladdr(address, &where) || dlinfo(handle_, RTLD_DI_LINKMAP, &self) != 0 || !self ||
        !where.dli_fname || !self->l_name || std::strcmp(where.dli_fname, self->l_name) != 0)
        return nullptr;
    return address;
}

namespace {

struct RelroRange {
    ElfW(Addr) base, begin = 0, end = 0;
};

// The loaded object's read-only-after-relocation range, where its import slots may lie.
int FindRelro(dl_phdr_info* info, size_t, void* data) {
    auto* range = static_cast<RelroRange*>(data);
    // dl_iterate_phdr visits every loaded object; the one whose load address equals base is this
    // library, and returning 1 ends the walk there.
    if (info->dlpi_addr != range->base)
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_GNU_RELRO) {
            range->begin = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
            range->end = range->begin + info->dlpi_phdr[i].p_memsz;
        }
    return 1;
}

} // namespace

bool SharedLibrary::ReplaceImport(const char* name, void* replacement) const {
#if defined(__x86_64__) || defined(__aarch64__)
#if defined(__x86_64__)
    constexpr uint32_t kSlot = R_X86_64_JUMP_SLOT, kData = R_X86_64_GLOB_DAT;
#else
    constexpr uint32_t kSlot = R_AARCH64_JUMP_SLOT, kData = R_AARCH64_GLOB_DAT;
#endif
    link_map* self = nullptr;
    if (dlinfo(handle_, RTLD_DI_LINKMAP, &self) != 0 || !self)
        return false;
    const ElfW(Addr) base = self->l_addr;
    // The loader has made the dynamic section's addresses absolute here; an offset would
    // still lie below the base.
    const auto at = [base](ElfW(Addr) address) {
        // With base 0x7f0000000000, an entry 0x3e00 becomes 0x7f0000003e00, while one already at
        // 0x7f0000003e00 is kept as it is.
        return address < base ? address + base : address;
    };
    const ElfW(Sym)* symbols = nullptr;
    const char* names = nullptr;
    // tables[0] holds the PLT relocations (DT_JMPREL, DT_PLTRELSZ) and tables[1] the other RELA
    // relocations, each size in bytes.
    const ElfW(Rela) * tables[2] = {};
    size_t sizes[2] = {};
    for (const ElfW(Dyn)* d = self->l_ld; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_SYMTAB:
            symbols = reinterpret_cast<const ElfW(Sym)*>(at(d->d_un.d_ptr));
            break;
        case DT_STRTAB:
            names = reinterpret_cast<const char*>(at(d->d_un.d_ptr));
            break;
        case DT_JMPREL:
            tables[0] = reinterpret_cast<const ElfW(Rela)*>(at(d->d_un.d_ptr));
            break;
        case DT_PLTRELSZ:
            sizes[0] = d->d_un.d_val;
            break;
        case DT_RELA:
            tables[1] = reinterpret_cast<const ElfW(Rela)*>(at(d->d_un.d_ptr));
            break;
        case DT_RELASZ:
            sizes[1] = d->d_un.d_val;
            break;
        case DT_PLTREL:
            // Only RELA entries are read below; a REL table would be misread as RELA, so it ends
            // the attempt.
            if (d->d_un.d_val != DT_RELA)
                return false;
            break;
        default:
            break;
        }
    }
    if (!symbols || !names)
        return false;
    RelroRange relro{base};
    // Without a PT_GNU_RELRO header begin and end stay 0, so no slot counts as protected.
    dl_iterate_phdr(FindRelro, &relro);
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    bool replaced = false;
    for (int t = 0; t < 2; ++t) {
        // Sizes are in bytes: 48 bytes of relocations hold two 24-byte Elf64_Rela entries.
        for (size_t i = 0; tables[t] && i < sizes[t] / sizeof(ElfW(Rela)); ++i) {
            const ElfW(Rela)& r = tables[t][i];
            const uint32_t type = uint32_t(ELF64_R_TYPE(r.r_info));
            // Only jump-slot and global-data relocations hold an imported symbol's address; other
            // types and other symbols are skipped.
            if ((type != kSlot && type != kData) ||
                std::strcmp(names + symbols[ELF64_R_SYM(r.r_info)].st_name, name) != 0)
                continue;
            const ElfW(Addr) slot = base + r.r_offset;
            // A slot in the protected range is made writable for the moment of the change.
            const bool protectedSlot = slot >= relro.begin && slot < relro.end;
            // The page holding the slot: with 4096-byte pages, slot 0x7f0000003e28 gives start
            // 0x7f0000003000; only that one page is unprotected.
            void* start = reinterpret_cast<void*>(slot & ~(page - 1));
            // A slot whose page cannot be made writable is skipped rather than written.
            if (protectedSlot && mprotect(start, page, PROT_READ | PROT_WRITE) != 0)
                continue;
            // The store is atomic, so a thread calling through the slot meanwhile reads either the
            // old or the new address, never a mix.
            __atomic_store_n(reinterpret_cast<void**>(slot), replacement, __ATOMIC_SEQ_CST);
            if (protectedSlot)
                mprotect(start, page, PROT_READ);
            replaced = true;
        }
    }
    // True when at least one slot changed; a symbol with entries in both tables has every matching
    // slot rewritten.
    return replaced;
#else
    (void)name;
    (void)replacement;
    // Relocation types of other architectures are not known here, so nothing is replaced.
    return false;
#endif
}

std::string LibraryTextBuffer::Bytes(int32_t length) const {
    // A negative length reads nothing and one above 255 reads 255; strnlen then stops at the first
    // NUL within that limit, so "abc" read with length 10 gives 3 bytes.
    const size_t limit = size_t(std::clamp<int32_t>(length, 0, kAllowed));
    return std::string(bytes_, strnlen(bytes_, limit));
}

} // namespace muralto
