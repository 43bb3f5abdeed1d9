#include "hote/whisper.hpp"

#include "hote/interne.hpp"
#include "hote/numpy.hpp"

namespace hote::whisper {
namespace {

double nombre(PyObject* objet, const char* nom) {
  Objet valeur = interne::attribut(objet, nom);
  const double resultat = PyFloat_AsDouble(valeur.pointeur());
  if (resultat == -1.0 && PyErr_Occurred()) interne::lever_erreur_courante();
  return resultat;
}

}  // namespace

Objet charger(std::string_view nom, const std::optional<std::filesystem::path>& dossier) {
  AvecGil gil;
  Objet module = interne::importer("faster_whisper");
  Objet classe = interne::attribut(module.pointeur(), "WhisperModel");
  Objet texte = interne::texte_python(nom);
  Objet racine = dossier ? interne::texte_python(dossier->string()) : Objet::emprunter(Py_None);
  Objet positionnels = interne::verifie(PyTuple_Pack(1, texte.pointeur()));
  Objet nommes = interne::verifie(
      Py_BuildValue("{s:s,s:s,s:i,s:i,s:O}", "device", "cpu", "compute_type", "int8", "num_workers",
                    2, "cpu_threads", 4, "download_root", racine.pointeur()));
  return interne::verifie(
      PyObject_Call(classe.pointeur(), positionnels.pointeur(), nommes.pointeur()));
}

std::vector<Segment> transcrire(const Objet& modele, std::span<const float> audio,
                                const Options& options) {
  Objet echantillons = numpy::tableau(audio);
  AvecGil gil;
  Objet methode = interne::attribut(modele.pointeur(), "transcribe");
  Objet langue = interne::texte_python(options.langue);
  Objet amorce =
      options.amorce ? interne::texte_python(*options.amorce) : Objet::emprunter(Py_None);
  Objet positionnels = interne::verifie(PyTuple_Pack(1, echantillons.pointeur()));
  Objet nommes = interne::verifie(Py_BuildValue(
      "{s:O,s:i,s:O,s:O,s:O}", "language", langue.pointeur(), "beam_size", options.faisceau,
      "vad_filter", options.filtre_voix ? Py_True : Py_False, "initial_prompt", amorce.pointeur(),
      "condition_on_previous_text", options.suite ? Py_True : Py_False));
  if (options.jetons_max > 0) {
    Objet jetons = interne::verifie(PyLong_FromLong(options.jetons_max));
    if (PyDict_SetItemString(nommes.pointeur(), "max_new_tokens", jetons.pointeur()) < 0)
      interne::lever_erreur_courante();
  }
  if (options.sans_repli) {
    Objet zero = interne::verifie(PyFloat_FromDouble(0.0));
    if (PyDict_SetItemString(nommes.pointeur(), "temperature", zero.pointeur()) < 0)
      interne::lever_erreur_courante();
  }
  Objet resultat = interne::verifie(
      PyObject_Call(methode.pointeur(), positionnels.pointeur(), nommes.pointeur()));
  // (segments, info): the segments are a generator, decoded as they are taken.
  Objet segments = interne::verifie(PySequence_GetItem(resultat.pointeur(), 0));
  Objet iterateur = interne::verifie(PyObject_GetIter(segments.pointeur()));
  std::vector<Segment> sortie;
  while (PyObject* element = PyIter_Next(iterateur.pointeur())) {
    Objet garde = Objet::prendre(element);
    Objet texte = interne::attribut(element, "text");
    sortie.push_back({interne::texte_cpp(texte.pointeur()), nombre(element, "no_speech_prob"),
                      nombre(element, "avg_logprob"), nombre(element, "compression_ratio")});
  }
  if (PyErr_Occurred()) interne::lever_erreur_courante();
  return sortie;
}

Objet detecteur_voix() {
  AvecGil gil;
  Objet module = interne::importer("faster_whisper.vad");
  return interne::verifie(PyObject_CallMethod(module.pointeur(), "get_vad_model", nullptr));
}

double probabilite_voix(const Objet& detecteur, std::span<const float> fenetre) {
  Objet copie = numpy::tableau(fenetre);
  AvecGil gil;
  Objet probas = interne::verifie(
      PyObject_CallFunctionObjArgs(detecteur.pointeur(), copie.pointeur(), nullptr));
  Objet maximum = interne::verifie(PyObject_CallMethod(probas.pointeur(), "max", nullptr));
  const double resultat = PyFloat_AsDouble(maximum.pointeur());
  if (resultat == -1.0 && PyErr_Occurred()) interne::lever_erreur_courante();
  return resultat;
}

}  // namespace hote::whisper
