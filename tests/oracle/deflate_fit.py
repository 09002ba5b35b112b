"""Data whose raw deflate stream at level 6 (what zipfile writes by default)
is exactly a given number of bytes long: random data goes out in stored
blocks, so the stream grows by one byte per input byte except at block starts."""
import random
import zlib


def raw_deflate_size(data, level=6):
    c = zlib.compressobj(level, zlib.DEFLATED, -15)
    return len(c.compress(data) + c.flush())


def payload_for_compressed_size(target, seed=0, tries=8):
    for attempt in range(tries):
        rnd = random.Random(seed * 1000 + attempt)
        pool = rnd.randbytes(target)
        n = target - 64  # the block headers need far less than this
        while n <= target:
            size = raw_deflate_size(pool[:n])
            if size == target:
                return pool[:n]
            n += max(1, target - size) if size < target else target + 1
    raise AssertionError(f"no input deflates to exactly {target} bytes")
