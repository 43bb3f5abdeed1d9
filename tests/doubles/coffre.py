"""The credential store as a user's computer may have it: none at all, or one that will not keep
a new key (locked, its unlock prompt dismissed). The test world's own store comes back at the end.

    with sans_coffre():
        ...  # keyring uses its stand-in that fails every call, as when it finds no store
"""

import contextlib
import os
from unittest import mock

import keyring
import keyring.backend
import keyring.core
import keyring.errors


class _CoffreVerrouille(keyring.backend.KeyringBackend):
    """Reads what the real store holds; refuses every change, as a locked store does."""

    priority = 1

    def __init__(self, reel):
        super().__init__()
        self._reel = reel

    def get_password(self, service, username):
        return self._reel.get_password(service, username)

    def set_password(self, service, username, password):
        raise keyring.errors.KeyringLocked("Failed to unlock the collection!")

    def delete_password(self, service, username):
        raise keyring.errors.KeyringLocked("Failed to unlock the collection!")


@contextlib.contextmanager
def sans_coffre():
    reel = keyring.get_keyring()
    try:
        # The package's own choice, made through its environment.
        with mock.patch.dict(
            os.environ, {"PYTHON_KEYRING_BACKEND": "keyring.backends.fail.Keyring"}
        ):
            keyring.core.init_backend()
        yield
    finally:
        keyring.set_keyring(reel)


@contextlib.contextmanager
def coffre_verrouille():
    reel = keyring.get_keyring()
    keyring.set_keyring(_CoffreVerrouille(reel))
    try:
        yield
    finally:
        keyring.set_keyring(reel)
