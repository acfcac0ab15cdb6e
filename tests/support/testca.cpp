/*
 * Builds the authority and its certificates by running openssl through the shell, one step after
 * another, since each signing needs the files made before it. The first call of Instance does all
 * the work and later calls share the result. A separate static object removes the folder at exit.
 */
#include "support/testca.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

void run(const std::string &command)
{
    // The output is dropped, so the exception carries the command to show which step failed.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("test CA: command failed: " + command);
}

// Stays idle while folder is empty, as in a process that never asks for the CA.
struct FolderRemover
{
    std::string folder;
    ~FolderRemover()
    {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
};

FolderRemover remover;

} // namespace

const TestCa &TestCa::Instance()
{
    static const TestCa ca;
    return ca;
}

TestCa::TestCa()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tavolex-test-ca-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("test CA: cannot make a temporary folder");
    folder = pattern;
    // Handed over before the first openssl command, so the folder is removed even if a later step
    // throws.
    remover.folder = folder;
    caCertFile = folder + "/ca.crt";
    serverCertFile = folder + "/server.crt";
    serverKeyFile = folder + "/server.key";
    const std::string caKey = folder + "/ca.key";
    const std::string csr = folder + "/server.csr";
    const std::string ext = folder + "/server.ext";
    // The temporary stream is closed at the end of the statement, so openssl reads a complete
    // file.
    std::ofstream(ext) << "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
    const std::string ecKey = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    run("openssl req -x509 " + ecKey + " -keyout " + caKey + " -out " + caCertFile
        + " -days 2 -subj /CN=Tavolex-Test-CA");
    run("openssl req " + ecKey + " -keyout " + serverKeyFile + " -out " + csr + " -subj /CN=localhost");
    const std::string sign = "openssl x509 -req -CA " + caCertFile + " -CAkey " + caKey + " -CAcreateserial";
    run(sign + " -in " + csr + " -out " + serverCertFile + " -days 2 -extfile " + ext);

    otherHostCertFile = folder + "/otherhost.crt";
    const std::string otherCsr = folder + "/otherhost.csr";
    const std::string otherExt = folder + "/otherhost.ext";
    std::ofstream(otherExt) << "subjectAltName=DNS:elsewhere.invalid\n";
    // Signed for the same key, so a server can present this certificate with serverKeyFile.
    run("openssl req -new -key " + serverKeyFile + " -out " + otherCsr + " -subj /CN=elsewhere.invalid");
    run(sign + " -in " + otherCsr + " -out " + otherHostCertFile + " -days 2 -extfile " + otherExt);

    // Valid from now until a day ago: expired whenever it is checked.
    expiredCertFile = folder + "/expired.crt";
    // Reuses the first request and its names, leaving the date as the only reason for refusal.
    run(sign + " -in " + csr + " -out " + expiredCertFile + " -days -1 -extfile " + ext);
}
