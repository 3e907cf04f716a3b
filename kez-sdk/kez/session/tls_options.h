// The session's TLS options: a custom CA bundle that becomes the only trusted
// roots, and a client certificate with its key. Reads them from the caller's
// streams or from the files the environment and profile name, checks them,
// and installs them on an HTTP transfer handle. Stateless; thread-safe.
#pragma once

#include <istream>
#include <string>

#include "base/result/result.h"
#include "kez-sdk/kez/session/session_sources.h"

typedef void CURL;

namespace kez::session {

// Streams supplied by the caller; they win over files named elsewhere.
struct TLSStreams {
  std::istream* CustomCABundle = nullptr;
  std::istream* ClientTLSCert = nullptr;
  std::istream* ClientTLSKey = nullptr;
};

// Checked PEM texts; empty when the option is not used.
struct TLSMaterial {
  std::string CABundlePEM;
  std::string ClientCertPEM;
  std::string ClientKeyPEM;
};

// Opens the named files where no stream was given, reads everything, and
// checks that the bundle holds a certificate and the pair matches.
// Errors are coded "LoadCustomCABundleError" / "LoadClientTLSCertError".
base::Result<TLSMaterial> LoadTLSMaterial(const TLSFiles& files, const TLSStreams& streams);

// Installs the material on a transfer: the bundle replaces the system roots.
base::Status ApplyTLSMaterial(CURL* handle, const TLSMaterial& material);

}  // namespace kez::session
