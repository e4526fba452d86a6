#pragma once

// A self-signed certificate for 127.0.0.1, made with the openssl tool at test time, for the
// HTTPS servers of the tests; a client trusts it by taking the certificate file as its CA.

#include <string>

// False when the tool is missing or fails.
bool MakeSelfSignedCertificate(const std::string& certFile, const std::string& keyFile);
