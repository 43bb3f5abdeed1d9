"""Builds the speech and sentence models from their publishers' own weights, without torch.

faster-whisper and fastembed load their models by name from a Hugging Face cache. This writes
those entries into FOLDER, from the publishers' originals (downloaded into FOLDER as well):

    python outils/modeles.py FOLDER [tiny] [base] [small] [embeddings]
    HF_HUB_CACHE=FOLDER FASTEMBED_CACHE_PATH=FOLDER HF_HUB_OFFLINE=1 python ...

Needs onnx and safetensors beside the two libraries.
"""

import hashlib
import json
import shutil
import sys
from pathlib import Path

# What each model is built from, and the name its library asks for.
MODELES = {
    **{
        t: (f"openai/whisper-{t}", f"Systran/faster-whisper-{t}") for t in ("tiny", "base", "small")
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

# Snapshots are named after this file, so a changed converter builds anew.
EMPREINTE = hashlib.sha1(Path(__file__).read_bytes()).hexdigest()

# The heavy packages are imported only when something is built, so that a run with
# everything in place stays instant.


def lire(chemin: Path) -> dict:
    return json.loads(chemin.read_text("utf-8"))


def telecharger(dossier: Path, depot: str) -> Path:
    from huggingface_hub import snapshot_download
    from huggingface_hub.errors import HfHubHTTPError, LocalEntryNotFoundError

    try:
        # only what the converters read, not every weight format the repository holds
        motifs = ["*.json", "model.safetensors"]
        return Path(snapshot_download(depot, cache_dir=dossier, allow_patterns=motifs))
    except (HfHubHTTPError, LocalEntryNotFoundError) as erreur:
        raise SystemExit(f"Impossible de télécharger {depot} : {erreur}") from None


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
    racine = entree(dossier, modele)
    cliche = racine / "snapshots" / EMPREINTE
    en_cours = cliche.with_name(f"{EMPREINTE}.en-cours")
    shutil.rmtree(en_cours, ignore_errors=True)
    en_cours.mkdir(parents=True)
    original = telecharger(dossier, MODELES[modele][0])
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


def main(arguments: list[str]) -> int:
    if not arguments:
        print(
            f"Usage : modeles.py DOSSIER [{'] ['.join([*MODELES, *TELECHARGES])}]", file=sys.stderr
        )
        return 2
    dossier = Path(arguments[0]).expanduser().resolve()
    demandes = list(dict.fromkeys(arguments[1:]))
    for modele in [m for m in demandes if m in TELECHARGES]:
        demandes.remove(modele)
        depot, motifs = TELECHARGES[modele]
        from huggingface_hub import snapshot_download
        from huggingface_hub.utils import disable_progress_bars

        disable_progress_bars()
        try:
            snapshot_download(depot, cache_dir=dossier, allow_patterns=motifs)
        except Exception as erreur:
            raise SystemExit(f"Impossible de télécharger {depot} : {erreur}") from None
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
    from huggingface_hub.utils import disable_progress_bars

    disable_progress_bars()
    for modele in a_faire:
        construire(dossier, modele)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
