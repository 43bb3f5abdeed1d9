"""Starts the application: `copilote.main` with the command line of ./lancer."""

import sys

import copilote

if not hasattr(copilote, "main"):
    print("Tavelune n'a pas encore de point d'entrée : il n'y a rien à ouvrir.", file=sys.stderr)
    sys.exit(1)
sys.exit(copilote.main())
