"""Cell-level tissue simulations.

tissue.Crypt, tissue.Monolayer and tissue.Cylinder run the scenarios of
tissue-run and write the same files into their folder; tissue.fit measures
a crypt profile against reference snapshots; tissue.default_parameters
gives a scenario's defaults. Each simulation holds its folder until
close() (or the end of a `with` block):

    with tissue.Crypt({"end_time": 220}, folder="out") as crypt:
        crypt.run()
        frame = crypt.cells(as_frame=True)

Bad input raises ValueError (TypeError for an argument of the wrong kind),
a file that cannot be written OSError, a run that cannot go on RuntimeError.
"""
from ._tissue import Crypt, CryptKnockouts, Cylinder, Monolayer, __version__, default_parameters, fit

__all__ = ["Crypt", "CryptKnockouts", "Cylinder", "Monolayer", "__version__", "default_parameters", "fit"]

# The classes are the package's: help(), repr() and pickling errors name
# tissue.Crypt, not the compiled module inside it.
for _name in ("Crypt", "CryptKnockouts", "Cylinder", "Monolayer"):
    globals()[_name].__module__ = __name__
del _name
