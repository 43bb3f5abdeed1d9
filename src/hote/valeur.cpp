/*
 * Maps a Python object to the matching alternative of Valeur by a chain of type checks whose order
 * matters. A branch that cannot hold the object exactly returns nothing and falls out of the chain
 * to the str conversion at the end. One overload takes the GIL and hands over to the other, which
 * needs it held.
 */
#include "hote/valeur.hpp"

#include "hote/interne.hpp"

// After Python.h, which interne.hpp includes.
#include <datetime.h>

namespace hote {
namespace {

/// The datetime C interface; loaded once, with the GIL held.
void charger_datetime() {
  if (PyDateTimeAPI == nullptr) {
    PyDateTime_IMPORT;
    if (PyDateTimeAPI == nullptr) interne::lever_erreur_courante();
  }
}

}  // namespace

Valeur valeur_de(PyObject* objet) {
  if (objet == Py_None) return std::monostate{};
  // Must precede the int check: bool is a subclass of int, and True would become 1.
  if (PyBool_Check(objet)) return objet == Py_True;
  if (PyLong_Check(objet)) {
    int debordement = 0;
    const long long entier = PyLong_AsLongLongAndOverflow(objet, &debordement);
    // 2^63 overflows, skips this block and ends as the text "9223372036854775808".
    if (debordement == 0) {
      if (entier == -1 && PyErr_Occurred()) interne::lever_erreur_courante();
      return static_cast<std::int64_t>(entier);
    }
  } else if (PyFloat_Check(objet)) {
    return PyFloat_AsDouble(objet);
  } else if (PyUnicode_Check(objet)) {
    return interne::texte_cpp(objet);
  } else {
    charger_datetime();
    // Tested before date, its base class, which would drop the time of day.
    if (PyDateTime_Check(objet)) {
      if (PyDateTime_DATE_GET_TZINFO(objet) == Py_None)
        return DateHeure{
            {PyDateTime_GET_YEAR(objet), PyDateTime_GET_MONTH(objet), PyDateTime_GET_DAY(objet)},
            {PyDateTime_DATE_GET_HOUR(objet), PyDateTime_DATE_GET_MINUTE(objet),
             PyDateTime_DATE_GET_SECOND(objet), PyDateTime_DATE_GET_MICROSECOND(objet)}};
    } else if (PyDate_Check(objet)) {
      return Date{PyDateTime_GET_YEAR(objet), PyDateTime_GET_MONTH(objet),
                  PyDateTime_GET_DAY(objet)};
    } else if (PyTime_Check(objet)) {
      if (PyDateTime_TIME_GET_TZINFO(objet) == Py_None)
        return HeureDuJour{PyDateTime_TIME_GET_HOUR(objet), PyDateTime_TIME_GET_MINUTE(objet),
                           PyDateTime_TIME_GET_SECOND(objet),
                           PyDateTime_TIME_GET_MICROSECOND(objet)};
    } else if (PyDelta_Check(objet)) {
      // timedelta(seconds=-1) arrives as -1 day, 86399 seconds, 0 microseconds.
      return Duree{PyDateTime_DELTA_GET_DAYS(objet), PyDateTime_DELTA_GET_SECONDS(objet),
                   PyDateTime_DELTA_GET_MICROSECONDS(objet)};
    }
  }
  Objet texte = interne::verifie(PyObject_Str(objet));
  return interne::texte_cpp(texte.pointeur());
}

Valeur valeur_de(const Objet& objet) {
  AvecGil gil;
  return valeur_de(objet.pointeur());
}

}  // namespace hote
