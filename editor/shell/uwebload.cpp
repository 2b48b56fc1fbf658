// The web reader of folant-headless: folant-web.so beside the program, loaded at the first
// web picture, so that Qt Network and the Kerberos libraries it needs load only for the
// documents that have one. Defining TWeb's functions here keeps the model's own
// definitions (and with them Qt Network) out of this program.
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "UwebRead.h"
#include "qwerror.h"

namespace {

struct TwebModule {
    int (*deadlineMs)() noexcept = nullptr;
    int (*read)(TWeb&, std::string&) noexcept = nullptr;
    std::string failure;  // why the module is not there
};

TwebModule load() {
    TwebModule m;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        m.failure = "folant-web.so beside the program, whose folder is unknown: " + ec.message();
        return m;
    }
    const std::filesystem::path path = self.parent_path() / "folant-web.so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        m.failure = dlerror();
        return m;
    }
    m.deadlineMs = reinterpret_cast<decltype(m.deadlineMs)>(dlsym(handle, "folantWebDeadlineMs"));
    m.read = reinterpret_cast<decltype(m.read)>(dlsym(handle, "folantWebRead"));
    if (!m.deadlineMs || !m.read) m.failure = path.string() + " is not folant's web reader";
    return m;
}

const TwebModule& module() {
    static const TwebModule m = load();
    return m;
}

}  // namespace

int TWeb::defaultDeadlineMs() { return module().failure.empty() ? module().deadlineMs() : 0; }

int TWeb::webRead() {
    const TwebModule& m = module();
    if (!m.failure.empty()) throw Exception("?Web read of " + url + " needs " + m.failure);
    std::string error;
    const int status = m.read(*this, error);
    if (!error.empty()) throw Exception(error);
    return status;
}
