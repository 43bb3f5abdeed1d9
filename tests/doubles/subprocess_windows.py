"""A recording stand-in for `subprocess` on the Windows road.

Installed as `sys.modules["subprocess"]`, it notes every `Popen` as (arguments, options). A
child given a console of its own (CREATE_NEW_CONSOLE) is only noted: nothing is started. Any
other child is started for real without its Windows creation flags, which this system refuses,
so the Windows road runs whole here. Everything else is the real module's.
"""

import subprocess
import types

CREATE_NEW_CONSOLE = 0x00000010
CREATE_NO_WINDOW = 0x08000000


class ConsoleNotee:
    """What Popen gives for a console child that was noted and not started."""

    pid = 0
    returncode = None


class SubprocessWindows(types.ModuleType):
    def __init__(self):
        super().__init__("subprocess")
        self.appels = []

    def __getattr__(self, nom):
        return getattr(subprocess, nom)

    def Popen(self, args, **options):  # noqa: N802 - the real module's name
        self.appels.append((list(args), dict(options)))
        drapeaux = options.pop("creationflags", 0)
        if drapeaux & CREATE_NEW_CONSOLE:
            return ConsoleNotee()
        return subprocess.Popen(args, **options)

    def drapeaux(self):
        """The creation flags of each noted child, in order; None where none were given."""
        return [options.get("creationflags") for _, options in self.appels]
