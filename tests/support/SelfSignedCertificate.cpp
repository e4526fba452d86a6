/*
 * Has the openssl tool write an unencrypted key and a certificate valid for two days. The shell
 * sees both paths in single quotes, so they must contain none.
 */
#include "support/SelfSignedCertificate.h"

#include <cstdlib>

bool MakeSelfSignedCertificate(const std::string& certFile, const std::string& keyFile)
{
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                                " -addext subjectAltName=IP:127.0.0.1 -keyout '"
        + keyFile + "' -out '" + certFile + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}
