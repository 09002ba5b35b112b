"""What an archive holds, as Python's zipfile reads it."""
import zipfile

SUPPORTED = (0, 8)  # stored and deflated; qbunzip reports the rest as unknown


def members(archive):
    with zipfile.ZipFile(archive) as z:
        return z.infolist()


def unsupported(infos):
    return [i for i in infos if not i.is_dir() and i.compress_type not in SUPPORTED]
