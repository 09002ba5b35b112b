"""The end-to-end harness: runs the published player under Wine with a
stand-in Flash control, watches it with qbdriver and checks what it did."""
