# velmora-check: built from src/check and src/solver.
