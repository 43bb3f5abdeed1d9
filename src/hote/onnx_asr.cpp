/*
 * Loads a speech recognition model and runs it on samples held in C++. `charger` returns the
 * Python model, which the caller keeps and passes to each `reconnaitre`; nothing is cached here.
 * The samples go through the numpy conversion, so the model works on a copy of them.
 */
#include "hote/onnx_asr.hpp"

#include "hote/interne.hpp"
#include "hote/numpy.hpp"

namespace hote::onnx_asr {

Objet charger(std::string_view nom, const std::optional<std::filesystem::path>& dossier,
              const std::optional<std::string>& quantification, int fils) {
  AvecGil gil;
  Objet bibliotheque = interne::importer("onnx_asr");
  Objet execution = interne::importer("onnxruntime");
  // Made anew for each model, so the thread count of one doesn't affect another.
  Objet options =
      interne::verifie(PyObject_CallMethod(execution.pointeur(), "SessionOptions", nullptr));
  Objet nombre = interne::verifie(PyLong_FromLong(fils));
  if (PyObject_SetAttrString(options.pointeur(), "intra_op_num_threads", nombre.pointeur()) < 0)
    interne::lever_erreur_courante();
  Objet texte = interne::texte_python(nom);
  // None stands for an absent directory, and below for an absent quantisation, so `load_model`
  // gets the same set of arguments in each case.
  Objet chemin = dossier ? interne::texte_python(dossier->string()) : Objet::emprunter(Py_None);
  Objet quantif =
      quantification ? interne::texte_python(*quantification) : Objet::emprunter(Py_None);
  Objet fonction = interne::attribut(bibliotheque.pointeur(), "load_model");
  Objet positionnels = interne::verifie(PyTuple_Pack(2, texte.pointeur(), chemin.pointeur()));
  // The "O" format takes its own references, so the dictionary doesn't depend on the locals'
  // lifetime.
  Objet nommes = interne::verifie(Py_BuildValue("{s:O,s:O}", "quantization", quantif.pointeur(),
                                                "sess_options", options.pointeur()));
  return interne::verifie(
      PyObject_Call(fonction.pointeur(), positionnels.pointeur(), nommes.pointeur()));
}

std::string reconnaitre(const Objet& modele, std::span<const float> audio, int taux) {
  // `tableau` takes and releases the GIL on its own, before this function takes it for the call.
  Objet echantillons = numpy::tableau(audio);
  AvecGil gil;
  Objet methode = interne::attribut(modele.pointeur(), "recognize");
  Objet positionnels = interne::verifie(PyTuple_Pack(1, echantillons.pointeur()));
  Objet nommes = interne::verifie(Py_BuildValue("{s:i}", "sample_rate", taux));
  Objet texte = interne::verifie(
      PyObject_Call(methode.pointeur(), positionnels.pointeur(), nommes.pointeur()));
  // The answer is turned into text without first requiring that it be a str.
  return interne::representation(texte.pointeur());
}

}  // namespace hote::onnx_asr
