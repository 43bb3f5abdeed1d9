#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "hote/python.hpp"

namespace hote {

struct Date {
  int annee = 1;
  int mois = 1;
  int jour = 1;
};

struct HeureDuJour {
  int heure = 0;
  int minute = 0;
  int seconde = 0;
  int microseconde = 0;
};

struct DateHeure {
  Date date;
  HeureDuJour heure;
};

/// `datetime.timedelta`, normalised as it is: 0 <= secondes < 86400, 0 <= microsecondes < 10^6,
/// the sign carried by `jours`.
struct Duree {
  std::int64_t jours = 0;
  int secondes = 0;
  int microsecondes = 0;
};

/// A scalar of the interpreter, typed: what a spreadsheet cell holds. None, bool, int, float,
/// str, and the naive datetime, date, time and timedelta. Any other object (an int beyond 64
/// bits, a date-time that carries a time zone, a decimal) arrives as its `str`.
using Valeur = std::variant<std::monostate, bool, std::int64_t, double, std::string, DateHeure,
                            Date, HeureDuJour, Duree>;

/// Takes the GIL.
Valeur valeur_de(const Objet& objet);
/// The same for a caller that holds the GIL already (a reader walking many cells).
Valeur valeur_de(PyObjet* objet);

}  // namespace hote
