"""Writes a WebAssembly module as a constant of the page's script, in base64:
embed_wasm.py NAME MODULE.wasm > part.js"""
import base64
import sys

with open(sys.argv[2], 'rb') as module:
    encoded = base64.b64encode(module.read()).decode('ascii')
sys.stdout.write("// Made by the build: a second build of the program's module.\nconst %s = '%s';\n" % (sys.argv[1], encoded))
