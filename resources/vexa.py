#!/usr/bin/env python3
"""Device tool stand-in (being written)."""
import sys
sys.exit("no gadget")
