#pragma once
// Shared objects loaded at run time (picture-loader plug-ins, effect libraries, and the
// decoders the plug-ins open when first needed).
#include <cstdint>
#include <memory>
#include <string>

namespace muralto {

// Whether a file is an ELF shared object for this machine (checked before loading, so a
// file for another architecture or no object at all is never handed to the loader).
bool IsLoadableObject(const std::string& path);

// A text buffer handed to loaded code as 256 bytes of size 255, inside a larger block: code
// that writes past what it was allowed harms nothing, and the text read back ends at 255
// bytes whatever it did.
class LibraryTextBuffer {
public:
    char* Data() { return bytes_; }
    static constexpr int32_t kAllowed = 255;
    // The bytes as written, up to the first NUL or 255 bytes, or `length` when shorter.
    std::string Bytes(int32_t length = kAllowed) const;

private:
    char bytes_[4096] = {};
};

class SharedLibrary {
public:
    // Null with the reason when the file is no loadable object or fails to load.
    static std::unique_ptr<SharedLibrary> Open(const std::string& path, std::string& why);
    // A library installed on the system, by its run-time name ("libfoo.so.1"), found where
    // the dynamic loader finds the program's own libraries; never a path.
    static std::unique_ptr<SharedLibrary> OpenInstalled(const std::string& soname,
                                                        std::string& why);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    // Null when the library has no such export. An export found only in a library it
    // depends on (libc's "exit", say) is no export of this one: also null.
    void* Symbol(const char* name) const;
    // Points this library's own calls of an imported function (one of libc's, say) at
    // replacement, leaving every other caller's alone; false when it imports no such
    // function or its relocations are of a kind not handled here.
    bool ReplaceImport(const char* name, void* replacement) const;
    const std::string& Path() const { return path_; }

private:
    static std::unique_ptr<SharedLibrary> Load(const std::string& path, std::string& why);
    SharedLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    void* handle_;
    std::string path_;
};

// A library installed on the system, opened when first needed rather than with the
// program: a large library with its own dependencies would slow every start for work that
// may never come (a picture format, a sound, a desktop).
class LazyLibrary {
public:
    explicit LazyLibrary(const char* soname) {
        std::string why;
        library_ = SharedLibrary::OpenInstalled(soname, why);
    }
    // Points target at the named function; false when the library or the function is
    // missing, and its user then does without.
    template <class F> bool Bind(F*& target, const char* name) const {
        target = library_ ? reinterpret_cast<F*>(library_->Symbol(name)) : nullptr;
        return target != nullptr;
    }
    bool ReplaceImport(const char* name, void* replacement) const {
        return library_ && library_->ReplaceImport(name, replacement);
    }

private:
    std::unique_ptr<SharedLibrary> library_;
};

} // namespace muralto

// A library's functions kept as pointers of their own names and types, listed by an
// X-macro LIST(F): declared in a struct with LIST(LIBRARY_FUNCTION_POINTER), and bound
// from a LazyLibrary with LIBRARY_BIND(LIST, library, api), false when one is missing.
#define LIBRARY_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
#define LIBRARY_BIND_ONE_(name) &&from_.Bind(to_.name, #name)
#define LIBRARY_BIND(LIST, library, api)                                                           \
    [](const muralto::LazyLibrary& from_, auto& to_) {                                             \
        return true LIST(LIBRARY_BIND_ONE_);                                                       \
    }(library, api)
