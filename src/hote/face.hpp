#pragma once

// What every module's face (module.cpp) shares: the text door, errors, JSON values, patterns
// and the exit hook. Include this instead of nanobind/stl/string.h.

#include <nanobind/nanobind.h>

#include <functional>
#include <string>
#include <string_view>

#include "hote/python.hpp"
#include "socle/fichiers.hpp"
#include "socle/json.hpp"
#include "socle/motif.hpp"

namespace nb = nanobind;

NAMESPACE_BEGIN(NB_NAMESPACE)
NAMESPACE_BEGIN(detail)

/// Text crosses the door as UTF-8; a lone surrogate becomes U+FFFD on the way in.
template <>
struct type_caster<std::string> {
  NB_TYPE_CASTER(std::string, const_name("str"))

  bool from_python(handle source, uint8_t, cleanup_list*) noexcept;
  static handle from_cpp(const std::string& valeur, rv_policy, cleanup_list*) noexcept {
    return PyUnicode_DecodeUTF8(valeur.data(), static_cast<Py_ssize_t>(valeur.size()), "replace");
  }
};

inline bool type_caster<std::string>::from_python(handle source, uint8_t, cleanup_list*) noexcept {
  if (!PyUnicode_Check(source.ptr())) return false;
  Py_ssize_t taille = 0;
  if (const char* utf8 = PyUnicode_AsUTF8AndSize(source.ptr(), &taille)) {
    value.assign(utf8, static_cast<std::size_t>(taille));
    return true;
  }
  PyErr_Clear();
  value.clear();
  const Py_ssize_t n = PyUnicode_GetLength(source.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) {
    Py_UCS4 point = PyUnicode_ReadChar(source.ptr(), i);
    if (point >= 0xD800 && point < 0xE000) point = 0xFFFD;
    char tampon[4];
    std::size_t longueur = 0;
    if (point < 0x80) {
      tampon[longueur++] = static_cast<char>(point);
    } else if (point < 0x800) {
      tampon[longueur++] = static_cast<char>(0xC0 | (point >> 6));
      tampon[longueur++] = static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      tampon[longueur++] = static_cast<char>(0xE0 | (point >> 12));
      tampon[longueur++] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      tampon[longueur++] = static_cast<char>(0x80 | (point & 0x3F));
    } else {
      tampon[longueur++] = static_cast<char>(0xF0 | (point >> 18));
      tampon[longueur++] = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      tampon[longueur++] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      tampon[longueur++] = static_cast<char>(0x80 | (point & 0x3F));
    }
    value.append(tampon, longueur);
  }
  return true;
}

NAMESPACE_END(detail)
NAMESPACE_END(NB_NAMESPACE)

namespace hote {

/// Sets up what every face needs: Python exceptions coming back through C++ reach the caller
/// unchanged; JSON errors become ValueError, file errors OSError (FileNotFoundError for a file
/// that is not there).
inline void preparer_module(nb::module_&) {
  nb::register_exception_translator([](const std::exception_ptr& erreur, void*) {
    try {
      std::rethrow_exception(erreur);
    } catch (const ErreurPython& e) {
      PyErr_SetRaisedException(Py_NewRef(e.exception().pointeur()));
    } catch (const socle::ErreurJson& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const socle::ErreurFichierAbsent& e) {
      PyErr_SetString(PyExc_FileNotFoundError, e.what());
    } catch (const socle::ErreurFichier& e) {
      PyErr_SetString(PyExc_OSError, e.what());
    }
  });
}

/// Runs `arret` from the module's `atexit` hook, with the GIL released, so that the module's
/// threads are stopped and joined before the interpreter shuts down.
inline void a_la_sortie(nb::module_&, std::function<void()> arret) {
  nb::module_::import_("atexit").attr("register")(nb::cpp_function([arret = std::move(arret)] {
    nb::gil_scoped_release sans_gil;
    arret();
  }));
}

inline nb::object vers_python(const socle::Json& valeur) {
  using Type = socle::Json::value_t;
  switch (valeur.type()) {
    case Type::object: {
      nb::dict dictionnaire;
      for (const auto& [cle, element] : valeur.items())
        dictionnaire[nb::str(cle.data(), cle.size())] = vers_python(element);
      return dictionnaire;
    }
    case Type::array: {
      nb::list liste;
      for (const auto& element : valeur) liste.append(vers_python(element));
      return liste;
    }
    case Type::string: {
      const auto& texte = valeur.get_ref<const std::string&>();
      return nb::steal(
          PyUnicode_DecodeUTF8(texte.data(), static_cast<Py_ssize_t>(texte.size()), "replace"));
    }
    case Type::boolean:
      return nb::bool_(valeur.get<bool>());
    case Type::number_integer:
      return nb::int_(valeur.get<std::int64_t>());
    case Type::number_unsigned:
      return nb::steal(PyLong_FromUnsignedLongLong(valeur.get<std::uint64_t>()));
    case Type::number_float:
      return nb::float_(valeur.get<double>());
    default:
      return nb::none();
  }
}

/// Any value that `json.dumps` accepts, nested no deeper than the settings reader reads (a
/// cycle included), else ErreurJson; TypeError for a value of another type.
inline socle::Json depuis_python(nb::handle valeur, int profondeur = 0) {
  if (profondeur > socle::PROFONDEUR_JSON_MAX)
    throw socle::ErreurJson("valeur imbriquée trop profondément (plus de " +
                            std::to_string(socle::PROFONDEUR_JSON_MAX) + " niveaux)");
  if (valeur.is_none()) return nullptr;
  if (PyBool_Check(valeur.ptr())) return valeur.ptr() == Py_True;
  if (PyLong_Check(valeur.ptr())) {
    int debordement = 0;
    const long long entier = PyLong_AsLongLongAndOverflow(valeur.ptr(), &debordement);
    if (debordement == 0) return static_cast<std::int64_t>(entier);
    if (debordement > 0) {
      const unsigned long long positif = PyLong_AsUnsignedLongLong(valeur.ptr());
      if (!(positif == static_cast<unsigned long long>(-1) && PyErr_Occurred()))
        return static_cast<std::uint64_t>(positif);
      PyErr_Clear();
    }
    // Beyond 64 bits the nearest double is what a JSON value can hold here.
    const double flottant = PyLong_AsDouble(valeur.ptr());
    if (flottant == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      throw socle::ErreurJson("nombre trop grand pour une valeur JSON");
    }
    return flottant;
  }
  if (PyFloat_Check(valeur.ptr())) return PyFloat_AsDouble(valeur.ptr());
  if (PyUnicode_Check(valeur.ptr())) return nb::cast<std::string>(valeur);
  if (PyDict_Check(valeur.ptr())) {
    socle::Json objet = socle::Json::object();
    for (auto [cle, element] : nb::borrow<nb::dict>(valeur)) {
      std::string texte_cle;
      if (PyUnicode_Check(cle.ptr()))
        texte_cle = nb::cast<std::string>(cle);
      else if (cle.is_none())
        texte_cle = "null";
      else if (PyBool_Check(cle.ptr()))
        texte_cle = cle.ptr() == Py_True ? "true" : "false";
      else if (PyLong_Check(cle.ptr()) || PyFloat_Check(cle.ptr()))
        texte_cle = nb::cast<std::string>(nb::repr(cle));
      else
        throw nb::type_error("une clé JSON est un texte, un nombre, un booléen ou null");
      objet[texte_cle] = depuis_python(element, profondeur + 1);
    }
    return objet;
  }
  if (PyList_Check(valeur.ptr()) || PyTuple_Check(valeur.ptr())) {
    socle::Json liste = socle::Json::array();
    for (nb::handle element : valeur) liste.push_back(depuis_python(element, profondeur + 1));
    return liste;
  }
  throw nb::type_error(("une valeur de type " +
                        nb::cast<std::string>(nb::type_name(valeur.type())) +
                        " ne s'écrit pas en JSON")
                           .c_str());
}

/// The same pattern as the interpreter's own compiled `re` pattern.
inline nb::object motif_python(const socle::Motif& motif) {
  nb::module_ re = nb::module_::import_("re");
  int drapeaux = 0;
  if (motif.drapeaux().sans_casse) drapeaux |= nb::cast<int>(re.attr("IGNORECASE"));
  if (motif.drapeaux().multiligne) drapeaux |= nb::cast<int>(re.attr("MULTILINE"));
  return re.attr("compile")(motif.source(), drapeaux);
}

/// An interpreter object held by C++ (see hote::Objet), back as a nanobind object.
inline nb::object vers_python(const Objet& objet) {
  return nb::borrow(objet.pointeur());
}
inline Objet depuis_python_objet(nb::handle objet) {
  return Objet::emprunter(objet.ptr());
}

}  // namespace hote
