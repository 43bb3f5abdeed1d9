"""Starts the application: `copilote.main` reads the command line of ./lancer."""

import copilote

copilote.main()
