/*
 * Finds a shared module on disk, loads it with dlopen and hands back the address of one entry
 * point. displayProblem goes through the same lookup to run the window module's display check, so
 * a module that fails to load is reported as a reason too.
 */
#include "module_loader.h"

#include "i18n.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <vector>

void* loadModuleEntry(const char* module, const char* entry, std::string& error)
{
    // Only our own folders are searched, by absolute path: never LD_LIBRARY_PATH or the
    // current directory, which would let the environment choose the code that runs.
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        error = _("cannot find the running executable");
        return nullptr;
    }
    std::string folder(self, static_cast<size_t>(length));
    // Cuts the executable's name: "/opt/bin/view-steps" leaves "/opt/bin", and "/view-steps"
    // leaves "", which still gives absolute candidates.
    folder.erase(folder.rfind('/'));
    const std::vector<std::string> candidates = {
        folder + "/" + module,                                   // the build tree
        folder + "/" + VIEW_STEPS_MODULE_DIR + "/" + module,     // installed, from bin/
    };
    error.clear();
    for (const std::string& path : candidates) {
        // Only a candidate that access cannot find passes the search on; one that is found but
        // fails to load ends it with dlerror's reason.
        if (access(path.c_str(), F_OK) != 0) continue;
        // RTLD_NOW makes an unresolved function fail here, not at its first call.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            error = dlerror();
            return nullptr;
        }
        void* address = dlsym(handle, entry);
        if (address == nullptr) {
            error = formatText(_("%s has no %s"), path.c_str(), entry);
        }
        return address;
    }
    error = formatText(_("%s is not installed beside view-steps"), module);
    return nullptr;
}

std::string displayProblem()
{
    std::string error;
    auto check = reinterpret_cast<DisplayCheckEntry>(
        loadModuleEntry(WINDOW_MODULE, DISPLAY_CHECK_ENTRY, error));
    if (check == nullptr) {
        return formatText(_("the window module, which looks for one, cannot be loaded: %s"),
                          error.c_str());
    }
    char reason[256] = {};
    return check(reason, sizeof reason) == 0 ? "" : reason;
}
