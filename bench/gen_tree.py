#!/usr/bin/env python3
"""Generates the benchmark tree: about 200,000 folders with two small files
each, accented and mixed-case names, and a package.json marker in some.

The tree is the same on every run (fixed seed), so timings compare across
machines and sessions.

    gen_tree.py ROOT [--folders N]
"""
import argparse
import os
import random
import shutil

WORDS = [
    "Canción", "música", "Fotos", "Informe", "año", "Proyecto", "ÉCOLE", "datos", "niño", "café",
    "résumé", "Über", "src", "docs", "Presupuesto", "Facturas", "vídeos", "Descargas", "copia",
    "Tesis", "borrador", "León", "Mañana", "cliente", "Diseño", "archivo", "Reunión", "notas",
]
CASES = [str, str.lower, str.upper, str.title]


def name_for(rng, i):
    word = rng.choice(WORDS)
    return f"{rng.choice(CASES)(word)} {i}"


def generate(root, folders, seed=20261215):
    rng = random.Random(seed)
    if os.path.exists(root):
        shutil.rmtree(root)
    os.makedirs(root)
    # Breadth first with a fan-out of 10 per level until the last level, which
    # takes whatever is left, spread evenly.
    level = [root]
    made = 0
    counter = 0
    while made < folders:
        remaining = folders - made
        fanout = 10 if remaining > len(level) * 10 * 10 else max(1, -(-remaining // len(level)))
        nxt = []
        for parent in level:
            for _ in range(fanout):
                if made >= folders:
                    break
                counter += 1
                path = os.path.join(parent, name_for(rng, counter))
                os.mkdir(path)
                with open(os.path.join(path, "notas.txt"), "w") as f:
                    f.write("x" * rng.randint(10, 200))
                marker = "package.json" if counter % 50 == 0 else "datos.bin"
                with open(os.path.join(path, marker), "w") as f:
                    f.write("{}" if marker == "package.json" else "y" * rng.randint(10, 200))
                nxt.append(path)
                made += 1
        level = nxt
    return made


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("root")
    ap.add_argument("--folders", type=int, default=200_000)
    args = ap.parse_args()
    n = generate(args.root, args.folders)
    print(f"{n} folders in {args.root}")


if __name__ == "__main__":
    main()
