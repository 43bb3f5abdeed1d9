"""Builds the speech and sentence models from their publishers' own weights, without torch.

faster-whisper and fastembed load their models by name from a Hugging Face cache. This writes
those entries into FOLDER, from the publishers' originals (downloaded into FOLDER as well):

    python outils/modeles.py FOLDER [tiny] [base] [small] [medium] [embeddings]
    HF_HUB_CACHE=FOLDER FASTEMBED_CACHE_PATH=FOLDER HF_HUB_OFFLINE=1 python ...

Before a start, the recogniser that the application will ask for, as its settings (in
TAVELUNE_DONNEES) and its command line say, is built or fetched, or said to be out of reach:

    python outils/modeles.py FOLDER --lancement [OPTIONS OF THE APPLICATION...]

Needs onnx and safetensors beside the two libraries.
"""

import argparse
import json
import os
import shutil
import sys
import threading
from pathlib import Path

# What each model is built from, and the name its library asks for.
MODELES = {
    **{
        t: (f"openai/whisper-{t}", f"Systran/faster-whisper-{t}")
        for t in ("tiny", "base", "small", "medium")
    },
    "embeddings": (
        "sentence-transformers/paraphrase-multilingual-MiniLM-L12-v2",
        "Qdrant/paraphrase-multilingual-MiniLM-L12-v2-onnx-Q",
    ),
}

# Taken as their publishers give them (ONNX already), into the same cache: the stand-in that the
# tests load through onnx_asr's road, in place of a recogniser that this machine cannot fetch.
TELECHARGES = {
    "whisper-base-onnx": ("onnx-community/whisper-base", ["*.json", "onnx/*_quantized.onnx"])
}

# The converters' version, which names the snapshots: a new value builds every model anew, so
# it changes with `whisper` and `phrases` only, never with the rest of this file, which the
# set-up of every clone sharing the model folder runs.
EMPREINTE = "6ed522cc0ccafa3b0cc880db41b2166691d5c392"

# The heavy packages are imported only when something is built, so that a run with
# everything in place stays instant.


def lire(chemin: Path) -> dict:
    return json.loads(chemin.read_text("utf-8"))


class Injoignable(Exception):
    """A model that its site does not give: the reason, in French."""


def cause(erreur: Exception) -> str:
    """Why a download failed, in the user's words: the libraries' own texts are English."""
    statut = getattr(getattr(erreur, "response", None), "status_code", None)
    if statut in (401, 403):
        return f"le site des modèles le refuse, erreur {statut}"
    if statut == 404:
        return "le site des modèles ne le connaît pas, erreur 404"
    if statut:
        return f"le site des modèles a répondu par l'erreur {statut}"
    if erreur.__cause__ is not None or erreur.__context__ is not None:
        return cause(erreur.__cause__ or erreur.__context__)
    return "le site des modèles ne répond pas"


# Seconds between two progress lines, and the megabytes below which none is printed.
PERIODE_PROGRES = 2.0
SEUIL_PROGRES_MO = 5


class Progres:
    """While a download runs, says every few seconds how many megabytes FOLDER has gained."""

    def __init__(self, dossier: Path, quoi: str):
        self.dossier, self.quoi = dossier, quoi
        self.fin = threading.Event()
        self.fil = threading.Thread(target=self._suivre, daemon=True)

    def _taille(self) -> int:
        total = 0
        for racine, _, fichiers in os.walk(self.dossier):
            for nom in fichiers:
                try:
                    total += os.stat(os.path.join(racine, nom)).st_size
                except OSError:  # renamed or removed as the download goes
                    pass
        return total

    def _suivre(self):
        depart, dit = self._taille(), 0
        while not self.fin.wait(PERIODE_PROGRES):
            recus = (self._taille() - depart) // 1_000_000
            if recus > SEUIL_PROGRES_MO and recus != dit:
                print(f"{self.quoi} : {recus} Mo reçus…", file=sys.stderr, flush=True)
                dit = recus

    def __enter__(self):
        from huggingface_hub.utils import disable_progress_bars

        disable_progress_bars()  # their own, in English
        self.fil.start()
        return self

    def __exit__(self, *_):
        self.fin.set()
        self.fil.join()


def telecharger(dossier: Path, depot: str) -> Path:
    from huggingface_hub import snapshot_download
    from huggingface_hub.errors import HfHubHTTPError, LocalEntryNotFoundError

    try:
        # only what the converters read, not every weight format the repository holds
        motifs = ["*.json", "model.safetensors"]
        with Progres(dossier, f"Téléchargement de {depot}"):
            return Path(snapshot_download(depot, cache_dir=dossier, allow_patterns=motifs))
    except (HfHubHTTPError, LocalEntryNotFoundError) as erreur:
        raise Injoignable(cause(erreur)) from erreur


def whisper(original: Path, sortie: Path, quantification: str = "int8") -> None:
    import numpy as np
    from ctranslate2.specs import WhisperSpec
    from safetensors.numpy import load_file

    poids = load_file(original / "model.safetensors")
    config = lire(original / "config.json")

    def lineaire(plan, *noms):
        matrices = [poids[f"{n}.weight"] for n in noms]
        plan.weight = np.concatenate(matrices)
        plan.bias = np.concatenate(
            [poids.get(f"{n}.bias", np.zeros(len(m), m.dtype)) for n, m in zip(noms, matrices)]
        )

    def norme(plan, nom):
        plan.gamma, plan.beta = poids[f"{nom}.weight"], poids[f"{nom}.bias"]

    def attention(plan, nom, *groupes):
        norme(plan.layer_norm, f"{nom}_layer_norm")
        # groups of projections fused into one matrix, in the order CTranslate2 expects
        for couche, groupe in zip(plan.linear, groupes):
            lineaire(couche, *(f"{nom}.{p}_proj" for p in groupe.split()))

    plan = WhisperSpec(
        config["encoder_layers"],
        config["encoder_attention_heads"],
        config["decoder_layers"],
        config["decoder_attention_heads"],
    )
    for moitie, nom in (plan.encoder, "model.encoder"), (plan.decoder, "model.decoder"):
        moitie.position_encodings.encodings = poids[f"{nom}.embed_positions.weight"]
        norme(moitie.layer_norm, f"{nom}.layer_norm")
        for i, couche in enumerate(moitie.layer):
            a = f"{nom}.layers.{i}"
            attention(couche.self_attention, f"{a}.self_attn", "q k v", "out")
            if moitie is plan.decoder:
                attention(couche.attention, f"{a}.encoder_attn", "q", "k v", "out")
            norme(couche.ffn.layer_norm, f"{a}.final_layer_norm")
            lineaire(couche.ffn.linear_0, f"{a}.fc1")
            lineaire(couche.ffn.linear_1, f"{a}.fc2")
    lineaire(plan.encoder.conv1, "model.encoder.conv1")
    lineaire(plan.encoder.conv2, "model.encoder.conv2")
    plan.decoder.embeddings.weight = poids["model.decoder.embed_tokens.weight"]
    plan.decoder.projection.weight = plan.decoder.embeddings.weight

    generation = lire(original / "generation_config.json")
    plan.config.suppress_ids = generation["suppress_tokens"]
    plan.config.suppress_ids_begin = generation["begin_suppress_tokens"]
    plan.config.lang_ids = sorted(generation["lang_to_id"].values())
    plan.config.alignment_heads = generation["alignment_heads"]
    jetons = lire(original / "vocab.json") | lire(original / "added_tokens.json")
    plan.register_vocabulary(sorted(jetons, key=jetons.get))
    plan.validate()
    plan.optimize(quantization=quantification)
    plan.save(str(sortie))
    for nom in "tokenizer.json", "preprocessor_config.json":
        shutil.copyfile(original / nom, sortie / nom)


def phrases(original: Path, sortie: Path) -> None:
    """The BERT encoder as one ONNX graph; fastembed pools its token states itself."""
    import numpy as np
    import onnx
    from onnx import TensorProto, helper, numpy_helper
    from safetensors.numpy import load_file

    poids = load_file(original / "model.safetensors")
    config = lire(original / "config.json")
    noeuds, constantes = [], []

    def constante(tableau):
        constantes.append(numpy_helper.from_array(np.asarray(tableau), f"c{len(constantes)}"))
        return constantes[-1].name

    def op(genre, *entrees, **attributs):
        noms = [x if isinstance(x, str) else constante(x) for x in entrees]
        noeuds.append(helper.make_node(genre, noms, [f"n{len(noeuds)}"], **attributs))
        return noeuds[-1].output[0]

    def dense(x, nom):
        return op("Add", op("MatMul", x, poids[f"{nom}.weight"].T), poids[f"{nom}.bias"])

    def norme(x, nom):
        echelle, biais = poids[f"{nom}.LayerNorm.weight"], poids[f"{nom}.LayerNorm.bias"]
        return op("LayerNormalization", x, echelle, biais, epsilon=config["layer_norm_eps"])

    longueur = op("Shape", "input_ids", start=1)
    positions = op("Slice", poids["embeddings.position_embeddings.weight"], [0], longueur)
    mots = op("Gather", poids["embeddings.word_embeddings.weight"], "input_ids")
    x = op("Add", op("Add", mots, positions), poids["embeddings.token_type_embeddings.weight"][0])
    x = norme(x, "embeddings")
    masque = op("Cast", "attention_mask", to=TensorProto.INT32)
    for i in range(config["num_hidden_layers"]):
        a = f"encoder.layer.{i}"
        qkv = [f"{a}.attention.self.{p}" for p in ("query", "key", "value")]
        vu = op(
            "Attention",
            x,
            np.concatenate([poids[f"{n}.weight"] for n in qkv]).T,
            np.concatenate([poids[f"{n}.bias"] for n in qkv]),
            masque,
            domain="com.microsoft",
            num_heads=config["num_attention_heads"],
        )
        x = norme(op("Add", x, dense(vu, f"{a}.attention.output.dense")), f"{a}.attention.output")
        large = op("Gelu", dense(x, f"{a}.intermediate.dense"))
        x = norme(op("Add", x, dense(large, f"{a}.output.dense")), f"{a}.output")

    forme = ["batch", "tokens"]
    entrees = [
        helper.make_tensor_value_info(n, TensorProto.INT64, forme)
        for n in ("input_ids", "attention_mask")
    ]
    sortie_graphe = helper.make_tensor_value_info(
        x, TensorProto.FLOAT, [*forme, config["hidden_size"]]
    )
    graphe = helper.make_graph(noeuds, "bert", entrees, [sortie_graphe], constantes)
    jeux = [helper.make_opsetid("", 20), helper.make_opsetid("com.microsoft", 1)]
    modele = helper.make_model(graphe, opset_imports=jeux, ir_version=9)
    onnx.save(modele, sortie / "model_optimized.onnx")
    for nom in "config.json", "tokenizer.json", "special_tokens_map.json":
        shutil.copyfile(original / nom, sortie / nom)
    # fastembed truncates at tokenizer_config's model_max_length, left at 512 here; the model
    # was trained for 128 tokens (sentence_bert_config.json), which fastembed documents
    reglages = lire(original / "tokenizer_config.json")
    reglages["model_max_length"] = lire(original / "sentence_bert_config.json")["max_seq_length"]
    (sortie / "tokenizer_config.json").write_text(json.dumps(reglages), "utf-8")


def entree(dossier: Path, modele: str) -> Path:
    return dossier / f"models--{MODELES[modele][1].replace('/', '--')}"


def a_jour(dossier: Path, modele: str) -> bool:
    reference = entree(dossier, modele) / "refs" / "main"
    return reference.is_file() and reference.read_text().strip() == EMPREINTE


def construire(dossier: Path, modele: str) -> None:
    """Builds aside, then moves into place; the reference is written last, so the libraries
    never see half a model and an interrupted run is done again."""
    original = telecharger(dossier, MODELES[modele][0])  # first: one that fails leaves nothing
    racine = entree(dossier, modele)
    cliche = racine / "snapshots" / EMPREINTE
    en_cours = cliche.with_name(f"{EMPREINTE}.en-cours")
    shutil.rmtree(en_cours, ignore_errors=True)
    en_cours.mkdir(parents=True)
    if modele == "embeddings":
        phrases(original, en_cours)
    else:
        whisper(original, en_cours)
    shutil.rmtree(cliche, ignore_errors=True)
    en_cours.rename(cliche)
    (racine / "refs").mkdir(exist_ok=True)
    (racine / "refs" / "main").write_text(EMPREINTE)
    for ancien in (racine / "snapshots").iterdir():  # what an older converter built
        if ancien.name != EMPREINTE:
            shutil.rmtree(ancien)


PARAKEET = ("nemo-parakeet-tdt-0.6b-v3", "int8")  # as the application asks onnx_asr for it


def modele_du_lancement(options: list[str], donnees: Path) -> str:
    """The recogniser that the application will load: "parakeet" unless the environment or its
    settings say otherwise, and then the Whisper model of its command line."""
    choix = os.environ.get("TAVELUNE_TRANSCRIPTION", "")
    if not choix:
        try:
            reglages = json.loads((donnees / "reglages.json").read_text("utf-8"))
        except (OSError, ValueError):  # none yet, or one that the application will set aside
            reglages = {}
        choix = reglages.get("transcription") if isinstance(reglages, dict) else None
        choix = choix if isinstance(choix, str) and choix else "parakeet"
    if choix == "parakeet":
        return choix
    lecteur = argparse.ArgumentParser(add_help=False)
    lecteur.add_argument("--whisper", default="small")
    return lecteur.parse_known_args(options)[0].whisper


def lancement(dossier: Path, options: list[str]) -> int:
    donnees = Path(os.environ.get("TAVELUNE_DONNEES") or Path.home() / ".local/share/Tavelune")
    modele = modele_du_lancement(options, donnees)
    if modele == "parakeet":
        os.environ["ORT_DISABLE_TELEMETRY"] = "1"
        try:
            import onnx_asr

            with Progres(dossier, "Téléchargement de la transcription rapide (Parakeet)"):
                onnx_asr.load_model(PARAKEET[0], quantization=PARAKEET[1])
        except Exception as erreur:
            print(
                "La transcription rapide (Parakeet) ne peut pas être téléchargée :"
                f" {cause(erreur)}. Whisper (small) prendra le relais.",
                file=sys.stderr,
            )
        return 0
    connus = [m for m in MODELES if m != "embeddings"]
    if modele not in connus:
        print(
            f"Modèle Whisper inconnu : « {modele} ». Connus : {', '.join(connus)}.",
            file=sys.stderr,
        )
        return 2
    if a_jour(dossier, modele):
        return 0
    print(
        f"Construction du modèle Whisper « {modele} » demandé (téléchargement puis conversion)…",
        file=sys.stderr,
        flush=True,
    )
    try:
        construire(dossier, modele)
    except Injoignable as erreur:
        print(
            f"Le modèle Whisper « {modele} » ne peut pas être téléchargé : {erreur}. Tavelune ne"
            " pourrait rien transcrire : relance sans --whisper, ou avec --whisper small.",
            file=sys.stderr,
        )
        return 1
    return 0


def main(arguments: list[str]) -> int:
    if not arguments:
        print(
            f"Usage : modeles.py DOSSIER [{'] ['.join([*MODELES, *TELECHARGES])}]\n"
            "        modeles.py DOSSIER --lancement [OPTIONS DE L'APPLICATION…]",
            file=sys.stderr,
        )
        return 2
    dossier = Path(arguments[0]).expanduser().resolve()
    if arguments[1:2] == ["--lancement"]:
        return lancement(dossier, arguments[2:])
    demandes = list(dict.fromkeys(arguments[1:]))
    for modele in [m for m in demandes if m in TELECHARGES]:
        demandes.remove(modele)
        depot, motifs = TELECHARGES[modele]
        from huggingface_hub import snapshot_download

        try:
            snapshot_download(
                depot, cache_dir=dossier, allow_patterns=motifs, local_files_only=True
            )
            continue  # in place already: no need to ask the site
        except Exception:
            pass
        try:
            with Progres(dossier, f"Téléchargement de {depot}"):
                snapshot_download(depot, cache_dir=dossier, allow_patterns=motifs)
        except Exception as erreur:
            raise SystemExit(f"Impossible de télécharger {depot} : {cause(erreur)}.") from None
    inconnus = [m for m in demandes if m not in MODELES]
    if inconnus:
        connus = ", ".join(MODELES)
        print(f"Modèle inconnu : {', '.join(inconnus)}. Connus : {connus}.", file=sys.stderr)
        return 2
    a_faire = [m for m in demandes if not a_jour(dossier, m)]
    if not a_faire:
        return 0
    print(
        f"Construction des modèles {', '.join(a_faire)} dans {dossier} "
        "(téléchargement des originaux puis conversion)…",
        file=sys.stderr,
        flush=True,
    )
    for modele in a_faire:
        try:
            construire(dossier, modele)
        except Injoignable as erreur:
            raise SystemExit(f"Impossible de télécharger le modèle {modele} : {erreur}.") from None
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
