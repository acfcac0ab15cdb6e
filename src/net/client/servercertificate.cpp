/*
 * Sorts OpenSSL verification results into three problems: four date errors, two name or address
 * mismatches, and the default for all others, even X509_V_OK, so call it only after a failure.
 */
#include "net/client/servercertificate.h"

#include <openssl/x509_vfy.h>

ServerCertificateProblem serverCertificateProblem(long verifyResult)
{
    switch (verifyResult) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
        return ServerCertificateProblem::Expired;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return ServerCertificateProblem::WrongHost;
    default:
        return ServerCertificateProblem::Untrusted;
    }
}
