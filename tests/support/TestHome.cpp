/*
 * Creates uniquely named folders and makes one of them the process's HOME until normal exit, when
 * it is deleted.
 */
#include "support/TestHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace testing_support
{

namespace
{
std::string home;

void removeTemporaryHome()
{
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
}
}

std::string makeScratchFolder (const std::string& prefix)
{
    const char* tmp = std::getenv ("TMPDIR");
    // mkdtemp replaces the six X's in place, so pattern then holds the real path.
    std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot create a folder like " + pattern);
    return pattern;
}

void useTemporaryHome()
{
    if (! home.empty())
        return;
    home = makeScratchFolder ("teskreverb-test-home");
    std::atexit (removeTemporaryHome);
    setenv ("HOME", home.c_str(), 1);
    // Left set, these could still lead to folders outside the new HOME.
    unsetenv ("XDG_CONFIG_HOME");
    unsetenv ("XDG_MUSIC_DIR");
}

const std::string& temporaryHome() { return home; }

} // namespace testing_support
