#pragma once

// The client's error id for a refused server certificate (ClientThread::ErrServerCertificate);
// it never goes over the wire.
constexpr int ServerCertificateErrorId = 30;

// Why the client refused a server's TLS certificate. The client ends with the error id
// ClientThread::ErrServerCertificate and passes one of these as the error's second number,
// where other errors pass a system error code, so that the window can say what is wrong.
enum class ServerCertificateProblem : int {
    Untrusted = 1, // not signed by an authority this computer trusts, or damaged
    Expired = 2,   // outside its validity dates
    WrongHost = 3, // issued for another name or address than the one the user connected to
};

// The problem behind an OpenSSL verification result (an X509_V_ERR_ value other than
// X509_V_OK); every result that is neither a date nor a name problem counts as untrusted.
ServerCertificateProblem serverCertificateProblem(long verifyResult);
