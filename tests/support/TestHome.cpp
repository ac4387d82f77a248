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

void useTemporaryHome()
{
    if (! home.empty())
        return;
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr ? tmp : "/tmp") + "/teskreverb-test-home-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary home");
    home = pattern;
    std::atexit (removeTemporaryHome);
    setenv ("HOME", home.c_str(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    unsetenv ("XDG_MUSIC_DIR");
}

const std::string& temporaryHome() { return home; }

} // namespace testing_support
