"""What the seed scripts of the fuzz targets share: writing a corpus folder."""
import os


def write_seeds(folder, seeds):
    """Writes each seed (a list of byte values) to fuzz/<folder>/<name>.bin."""
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), folder)
    os.makedirs(out, exist_ok=True)
    for name, data in seeds.items():
        assert all(0 <= b < 256 for b in data), name
        with open(os.path.join(out, name + ".bin"), "wb") as f:
            f.write(bytes(data))
    print(f"wrote {len(seeds)} seeds to {out}")
