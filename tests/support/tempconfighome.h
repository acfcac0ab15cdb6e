#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

// Points XDG_CONFIG_HOME at a fresh temporary folder for the life of the object, so that a
// ConfigFile made in a test never touches the real user's home; restores the variable and
// removes the folder afterwards. The configuration folder is configDir().
class TempConfigHome
{
public:
    TempConfigHome()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tavolex-test-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        m_base = tmpl;
        if (const char *old = std::getenv("XDG_CONFIG_HOME"))
            m_oldXdg = old;
        ::setenv("XDG_CONFIG_HOME", m_base.c_str(), 1);
    }

    ~TempConfigHome()
    {
        if (m_oldXdg)
            ::setenv("XDG_CONFIG_HOME", m_oldXdg->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        std::filesystem::remove_all(m_base, ec);
    }

    TempConfigHome(const TempConfigHome &) = delete;
    TempConfigHome &operator=(const TempConfigHome &) = delete;

    // The temporary folder that stands in for XDG_CONFIG_HOME.
    const std::string &base() const { return m_base; }
    // The configuration folder inside it, with a trailing '/'.
    std::string configDir() const { return m_base + "/.tavolex/"; }
    std::string configFile() const { return configDir() + "config.xml"; }

private:
    std::string m_base;
    std::optional<std::string> m_oldXdg;
};
