#pragma once

#include <string>

// A certificate authority and a server certificate for "localhost" and 127.0.0.1, made once
// per test process by the openssl command line in a temporary folder that goes at exit.
class TestCa
{
public:
    static const TestCa &Instance();

    std::string caCertFile;
    std::string serverCertFile;
    std::string serverKeyFile;
    std::string folder;

private:
    TestCa();
};
