// The supported-products listing: which product versions, paired with which
// test-suite versions, the maker's update service supports for a runner
// version, queried through the signed call and printed as a console table.
// Stateless; callable from any thread.
#pragma once

#include <cstddef>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "base/result/result.h"
#include "kez-sdk/kez/credentials/credentials.h"
#include "vytrig/config/config.h"

namespace vytrig::supportedproducts {

struct SupportedVersion {
  std::string ProductVersion;
  std::string TestSuiteVersion;
};

// Older product versions first and, within one product version, older
// test-suite versions first (version texts compared part by part).
struct SupportedProductVersionArr {
  std::vector<SupportedVersion> Items;

  std::size_t Len() const { return Items.size(); }
  bool Less(std::size_t i, std::size_t j) const;
  void Swap(std::size_t i, std::size_t j) { std::swap(Items[i], Items[j]); }
  void Sort();
};

// Product version, then test-suite version.
using Row = std::vector<std::string>;

struct SupportedProductsCheckerStruct {
  // Asks the update service's "supportedversion" endpoint (build settings'
  // address and signing name, 5-second time limit per attempt). Errors: the
  // signed call's, the body's read or parse error, "No supported products
  // version found" (200 without success) and the service's "Message" for any
  // other status. `config` is not read.
  base::Result<std::vector<Row>> GetSupportedProducts(const config::Config& config,
                                                      kez::credentials::CredentialsPtr credentials,
                                                      const std::string& krwdVersion, const std::string& os,
                                                      const std::string& suiteName) const;

  // Prints "For Vyt <version>, <heading>" and the table of the family's
  // texts ("Zlk", "Qavn", "Qavn2", "Dwx"; empty texts for any other).
  void ShowSupportedProductsTable(const std::vector<Row>& rows, const std::string& krwdVersion,
                                  const std::string& productName, std::ostream& out = std::cout) const;
};

}  // namespace vytrig::supportedproducts
