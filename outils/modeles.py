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

import errno
import json
import logging
import os
import shutil
import sys
import threading
import traceback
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


def _chaine(erreur: BaseException) -> list[BaseException]:
    """The failure and those that led to it, outermost first."""
    vues = []
    while erreur is not None and erreur not in vues:
        vues.append(erreur)
        erreur = erreur.__cause__ or erreur.__context__
    return vues


def _du_reseau(erreur: BaseException) -> str | None:
    noms = {c.__name__ for c in type(erreur).__mro__}
    if noms & {"ConnectTimeout", "ConnectError", "TimeoutException", "OfflineModeIsEnabled"}:
        return "le site des modèles ne répond pas"
    if noms & {"TransportError", "ConnectionError", "IncompleteRead", "ChunkedEncodingError"}:
        return "la connexion au site des modèles a été coupée"
    return None


def _local(erreur: BaseException) -> str | None:
    if isinstance(erreur, ImportError):
        return f"la bibliothèque {erreur.name or 'nécessaire'} manque : relance l'installation"
    if isinstance(erreur, OSError) and erreur.errno == errno.ENOSPC:
        return "le disque est plein"
    if isinstance(erreur, PermissionError):
        return "le dossier des modèles n'est pas accessible en écriture"
    if isinstance(erreur, (ValueError, UnicodeError)) or "Safetensor" in type(erreur).__name__:
        return "un fichier du modèle est illisible"
    if isinstance(erreur, OSError) and not _du_reseau(erreur):
        return "le dossier des modèles ne peut pas être lu ou écrit"
    return None


def cause(erreur: BaseException) -> str:
    """Why a download failed, in the user's words: the libraries' own texts are English."""
    chaine = _chaine(erreur)
    for e in chaine:
        statut = getattr(getattr(e, "response", None), "status_code", None)
        if statut in (401, 403):
            return f"le site des modèles le refuse, erreur {statut}"
        if statut == 404:
            return "le site des modèles ne le connaît pas, erreur 404"
        if statut:
            return f"le site des modèles a répondu par l'erreur {statut}"
    for e in chaine:
        if dite := _du_reseau(e):
            return dite
    # No connection and no copy in the cache (it is also a ValueError, which _local reads).
    if any(type(e).__name__ == "LocalEntryNotFoundError" for e in chaine):
        return "le site des modèles ne répond pas"
    for e in chaine:
        if dite := _local(e):
            return dite
    return f"erreur imprévue ({type(erreur).__name__})"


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

        disable_progress_bars()  # their own, in English, like their retries' warnings
        logging.getLogger("huggingface_hub").setLevel(logging.ERROR)
        self.fil.start()
        return self

    def __exit__(self, *_):
        self.fin.set()
        self.fil.join()


def telecharger(dossier: Path, depot: str) -> Path:
    from huggingface_hub import snapshot_download

    try:
        # only what the converters read, not every weight format the repository holds
        motifs = ["*.json", "model.safetensors"]
        with Progres(dossier, f"Téléchargement de {depot}"):
            return Path(snapshot_download(depot, cache_dir=dossier, allow_patterns=motifs))
    except Exception as erreur:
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


class _Repondue(Exception):
    """A command line that the application answers itself: its help, or its refusal."""


def ligne_de_commande(options: list[str]):
    """The application's command line, read by its own parser; none when the application will
    answer it by itself (help, or a line that it refuses), which is then left to it."""
    import copilote

    analyseur = copilote.analyseur_de_la_ligne_de_commande()

    def repondue(*_, **__):
        raise _Repondue

    analyseur.exit = analyseur.error = analyseur.print_help = repondue
    try:
        return analyseur.parse_args(options)
    except _Repondue:
        return None


def modele_du_lancement(whisper: str, donnees: Path) -> str:
    """The recogniser that the application will load: "parakeet" unless the environment or its
    settings name another, and then the Whisper model of its command line. The application
    works it out on its own; a table test holds the two together."""
    choix = os.environ.get("TAVELUNE_TRANSCRIPTION", "")
    if not choix:
        try:
            reglages = json.loads((donnees / "reglages.json").read_text("utf-8"))
        except (OSError, ValueError):  # none yet, or one that the application will set aside
            reglages = {}
        choix = reglages.get("transcription") if isinstance(reglages, dict) else None
        choix = choix if isinstance(choix, str) else "parakeet"
    return choix if choix == "parakeet" else whisper


def noter_la_trace(donnees: Path, erreur: BaseException) -> Path:
    """Appends the failure's trace to erreurs.log, where the application keeps its own."""
    journal = donnees / "erreurs.log"
    try:
        donnees.mkdir(parents=True, exist_ok=True)
        with journal.open("a", encoding="utf-8", errors="backslashreplace") as flux:
            traceback.print_exception(erreur, file=flux)
    except OSError:
        pass
    return journal


def parakeet(dossier: Path) -> None:
    """Its files only, from the cache when they are there, else from the site: the model itself
    is loaded by the application."""
    os.environ["ORT_DISABLE_TELEMETRY"] = "1"
    from onnx_asr.loader import create_asr_resolver

    try:
        create_asr_resolver(PARAKEET[0], offline=True).resolve_model(quantization=PARAKEET[1])
    except FileNotFoundError:
        with Progres(dossier, "Téléchargement de la transcription rapide (Parakeet)"):
            create_asr_resolver(PARAKEET[0]).resolve_model(quantization=PARAKEET[1])


def lancement(dossier: Path, options: list[str]) -> str:
    """What the start-up script must do: "" to start, "parakeet" to start having told of its
    refusal, or an exit code to stop with."""
    donnees = Path(os.environ.get("TAVELUNE_DONNEES") or Path.home() / ".local/share/Tavelune")
    lues = ligne_de_commande(options)
    if lues is None:
        return ""
    modele = modele_du_lancement(lues.whisper, donnees)
    if modele == "parakeet":
        try:
            parakeet(dossier)
        except Exception as erreur:
            journal = noter_la_trace(donnees, erreur)
            print(
                "La transcription rapide (Parakeet) ne peut pas être téléchargée :"
                f" {cause(erreur)}. Whisper (small) prendra le relais (détail dans {journal}).",
                file=sys.stderr,
            )
            return "parakeet"
        return ""
    connus = [m for m in MODELES if m != "embeddings"]
    if modele not in connus:
        print(
            f"Modèle Whisper inconnu : « {modele} ». Connus : {', '.join(connus)}.",
            file=sys.stderr,
        )
        return "2"
    if a_jour(dossier, modele):
        return ""
    print(
        f"Construction du modèle Whisper « {modele} » demandé (téléchargement puis conversion)…",
        file=sys.stderr,
        flush=True,
    )
    try:
        construire(dossier, modele)
    except Injoignable as erreur:
        noter_la_trace(donnees, erreur)
        print(
            f"Le modèle Whisper « {modele} » ne peut pas être téléchargé : {erreur}. Tavelune ne"
            " pourrait rien transcrire : relance sans --whisper, ou avec --whisper small.",
            file=sys.stderr,
        )
        return "1"
    return ""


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
        suite = lancement(dossier, arguments[2:])
        if suite.isdigit():
            return int(suite)
        if suite:
            print(suite)  # for the start-up script: the refusal that it told already
        return 0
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
