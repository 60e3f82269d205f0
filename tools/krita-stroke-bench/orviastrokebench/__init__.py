from .strokebench import StrokeBench

Krita.instance().addExtension(StrokeBench(Krita.instance()))
