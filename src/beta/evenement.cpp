/*
 * Builds usage events as JSON records, with the UTC time stamp and the random identifier they can
 * carry. `evenement` merges the properties into a copy, so the caller's objects stay as they were,
 * and takes its time stamp from `horodatage`.
 */
#include "beta/evenement.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <random>

namespace beta {

Evenement evenement(std::string_view nom, const socle::Json& communes,
                    const socle::Json& proprietes, const std::optional<std::string>& identifiant,
                    socle::Date quand) {
  // Anything but an object counts as having no properties, for `communes` here and for
  // `proprietes` below.
  socle::Json toutes = communes.is_object() ? communes : socle::Json::object();
  if (proprietes.is_object())
    for (const auto& [cle, valeur] : proprietes.items()) toutes[cle] = valeur;
  // Written last, so it replaces a "distinct_id" supplied by either set of properties.
  toutes["distinct_id"] = identifiant ? socle::Json(*identifiant) : socle::Json(nullptr);

  socle::Json enregistrement = socle::Json::object();
  enregistrement["event"] = nom;
  enregistrement["timestamp"] = horodatage(quand);
  enregistrement["properties"] = std::move(toutes);
  return {std::move(enregistrement), {}};
}

std::string horodatage(socle::Date quand) {
  using namespace std::chrono;
  // Rounding down, not towards zero, keeps the time of day non-negative before 1970: one
  // microsecond before the epoch gives 1969-12-31T23:59:59.999999.
  const auto micro = floor<microseconds>(quand);
  const auto jour = floor<days>(micro);
  const year_month_day date{jour};
  const hh_mm_ss heure{micro - jour};
  std::string texte =
      fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), heure.hours().count(), heure.minutes().count(),
                  heure.seconds().count());
  // Padded to six digits: 5 milliseconds are 5000 microseconds and must read ".005000".
  if (const auto reste = heure.subseconds().count(); reste != 0)
    texte += fmt::format(".{:06}", reste);
  return texte + "+00:00";
}

std::string nouvel_identifiant() {
  std::random_device source;
  std::array<std::uint8_t, 16> octets{};
  for (std::size_t i = 0; i < octets.size(); i += 4) {
    const std::uint32_t hasard = source();
    for (std::size_t j = 0; j < 4; ++j)
      octets[i + j] = static_cast<std::uint8_t>(hasard >> (8 * j));
  }
  // For example 0xA7 becomes 0x47 here, and 0xFF becomes 0xBF on the next line.
  octets[6] = static_cast<std::uint8_t>((octets[6] & 0x0F) | 0x40);  // version 4
  octets[8] = static_cast<std::uint8_t>((octets[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string texte;
  for (const auto octet : octets) texte += fmt::format("{:02x}", octet);
  return texte;
}

}  // namespace beta
