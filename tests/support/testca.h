#pragma once

#include <string>

// A certificate authority and a server certificate for "localhost" and 127.0.0.1, made once
// per test process by the openssl command line in a temporary folder that goes at exit. Two
// more certificates of the same authority and key are refused by a client that checks them:
// one for another host name, one that expired yesterday.
class TestCa
{
public:
    static const TestCa &Instance();

    std::string caCertFile;
    std::string serverCertFile;
    std::string serverKeyFile;
    std::string otherHostCertFile;
    std::string expiredCertFile;
    std::string folder;

private:
    TestCa();
};
