# The bench stroke painted by Krita 5.1 through its canvas widget, for the side-by-side comparison
# of bench/BrushStrokeBench.cpp (see bench/README.md). Krita's Python API has no stroke call, so this
# plug-in, loaded at start-up, opens a 4000 x 3000 document at 100 % zoom, sets the preset of
# make_preset.py (a 300 px soft round tip, spacing 0.1, airbrush off), and sends the stroke's press, moves and release to the
# canvas widget as mouse events, timed until Document.waitForDone(). It writes one JSON line per
# round to the file named by ORVIA_KRITA_BENCH_OUT and then ends Krita.
#
# Settings (environment):
#   ORVIA_KRITA_BENCH_OUT     the result file (required)
#   ORVIA_KRITA_BENCH_ROUNDS  timed strokes in this run (default 3)
#   ORVIA_KRITA_BENCH_PUMP    1: run the event loop after every event, as live input does (the
#                             canvas repaints between events); 0 (default): send the events back to
#                             back, as bench_BrushStrokeBench feeds its stroke worker

import json
import os
import time
import traceback

from krita import Extension, Krita
from PyQt5.QtCore import QEvent, QPoint, QPointF, Qt, QTimer
from PyQt5.QtGui import QMouseEvent
from PyQt5.QtWidgets import QApplication

WIDTH, HEIGHT = 4000, 3000
RADIUS = 150
PRESET = "orvia bench soft round 300"


def stroke_points():
    """The stroke of bench_BrushStrokeBench: 4000 points in rows 30 px apart, one every 15 px,
    turned into top-down document rows (the bench's canvas points run bottom-up)."""
    points = []
    x, row, direction = 150, 0, 1
    for _ in range(4000):
        points.append((float(x), float(HEIGHT - (150 + 30 * row))))
        x += 15 * direction
        if x > WIDTH - 150 or x < 150:
            direction = -direction
            x += 15 * direction
            row += 1
    return points


def painted_extent(node, on_white):
    """The document rectangle (x0, y0, x1, y1) of the painted pixels: alpha above 0 on the empty
    layer, blue below 250 on the white one; None when nothing is painted."""
    data = bytes(node.pixelData(0, 0, WIDTH, HEIGHT))
    channel = data[0::4] if on_white else data[3::4]
    table = bytes((v < 250) if on_white else (v > 0) for v in range(256))
    marks = channel.translate(table)
    x0, y0, x1, y1 = WIDTH, HEIGHT, -1, -1
    for y in range(HEIGHT):
        row = marks[y * WIDTH : (y + 1) * WIDTH]
        left = len(row) - len(row.lstrip(b"\0"))
        if left == WIDTH:
            continue
        right = len(row.rstrip(b"\0"))
        x0, x1 = min(x0, left), max(x1, right)
        y0, y1 = min(y0, y), y + 1
    return None if x1 < 0 else (x0, y0, x1, y1)


def pump(seconds=0.0):
    end = time.perf_counter() + seconds
    while True:
        QApplication.processEvents()
        if time.perf_counter() >= end:
            return
        time.sleep(0.01)


class StrokeBench(Extension):
    def __init__(self, parent):
        super().__init__(parent)
        self.out = os.environ.get("ORVIA_KRITA_BENCH_OUT", "")
        self.rounds = int(os.environ.get("ORVIA_KRITA_BENCH_ROUNDS", "3"))
        self.pumped = os.environ.get("ORVIA_KRITA_BENCH_PUMP", "0") == "1"
        self.tries = 0

    def setup(self):
        if self.out:
            QTimer.singleShot(1000, self.start)

    def createActions(self, window):
        pass

    def write(self, record):
        with open(self.out, "a") as f:
            f.write(json.dumps(record) + "\n")

    def start(self):
        if Krita.instance().activeWindow() is None:
            self.tries += 1
            if self.tries < 120:
                QTimer.singleShot(500, self.start)
                return
        try:
            self.run()
        except Exception:
            self.write({"error": traceback.format_exc()})
        os._exit(0)

    # ---- the scene ----

    def canvas_widget(self):
        for widget in QApplication.allWidgets():
            name = widget.metaObject().className()
            if name in ("KisQPainterCanvas", "KisOpenGLCanvas2") and widget.isVisible():
                return widget
        return None

    def set_preset(self, view):
        """The preset make_preset.py wrote into the resource folder before Krita started."""
        presets = Krita.instance().resources("preset")
        resource = presets.get(PRESET)
        if resource is None:
            raise RuntimeError("Krita has not loaded the preset %r" % PRESET)
        view.setCurrentBrushPreset(resource)
        view.setPaintingOpacity(1.0)
        view.setPaintingFlow(1.0)
        view.setBrushSize(float(2 * RADIUS))
        return view.currentBrushPreset().name()

    def send(self, widget, kind, point, button, buttons, stamp):
        local = QPointF(point[0], point[1])
        screen = QPointF(widget.mapToGlobal(QPoint(0, 0))) + local
        event = QMouseEvent(kind, local, local, screen, button, buttons, Qt.NoModifier)
        event.setTimestamp(stamp)
        QApplication.sendEvent(widget, event)

    def click(self, widget, point):
        self.send(widget, QEvent.MouseButtonPress, point, Qt.LeftButton, Qt.LeftButton, 1)
        self.send(widget, QEvent.MouseButtonRelease, point, Qt.LeftButton, Qt.NoButton, 2)

    def clear(self, node, byte):
        node.setPixelData(bytes([byte]) * (4 * WIDTH * HEIGHT), 0, 0, WIDTH, HEIGHT)

    def calibrate(self, document, node, widget):
        """Widget point -> document point, measured from the painted extent of two clicks on the
        white layer; both are undone afterwards."""
        size = widget.size()
        w1 = (size.width() * 0.35, size.height() * 0.4)
        w2 = (size.width() * 0.65, size.height() * 0.6)
        self.click(widget, w1)
        document.waitForDone()
        pump(0.2)
        b1 = painted_extent(node, True)
        if b1 is None:
            raise RuntimeError("the calibration click painted nothing")
        c1 = ((b1[0] + b1[2]) / 2.0, (b1[1] + b1[3]) / 2.0)
        row = bytes(node.pixelData(int(c1[0]), int(c1[1]), RADIUS + 1, 1))
        self.click(widget, w2)
        document.waitForDone()
        pump(0.2)
        b2 = painted_extent(node, True)
        for _ in range(2):
            Krita.instance().action("edit_undo").trigger()
            document.waitForDone()
            pump(0.2)
        half_w, half_h = (b1[2] - b1[0]) / 2.0, (b1[3] - b1[1]) / 2.0
        c2 = (b2[2] - half_w, b2[3] - half_h)
        sx = (c2[0] - c1[0]) / (w2[0] - w1[0])
        sy = (c2[1] - c1[1]) / (w2[1] - w1[1])
        return {
            "scale": (sx, sy),
            "origin": (c1[0] - sx * w1[0], c1[1] - sy * w1[1]),
            "dab": (b1[2] - b1[0], b1[3] - b1[1]),
            # The tip's darkness on white along a radius from the first dab's centre, every 15 px.
            "profile": [255 - row[4 * i] for i in range(0, RADIUS + 1, 15)],
            "leftAfterUndo": painted_extent(node, True),
        }

    # ---- the run ----

    def run(self):
        app = Krita.instance()
        window = app.activeWindow()
        document = app.createDocument(WIDTH, HEIGHT, "stroke bench", "RGBA", "U8", "", 72.0)
        app.setActiveDocument(document)
        view = window.addView(document)
        pump(2.0)
        node = document.activeNode() or document.topLevelNodes()[0]
        document.setActiveNode(node)
        app.action("KritaShape/KisToolBrush").trigger()
        self.clear(node, 255)
        document.refreshProjection()
        document.waitForDone()
        preset_name = self.set_preset(view)
        # The canvas alone fills the 1920 x 1080 screen, like bench_BrushStrokeBench's view.
        window.qwindow().showMaximized()
        app.action("view_show_canvas_only").trigger()
        pump(1.5)
        view.canvas().setZoomLevel(1.0)
        view.canvas().setRotation(0.0)
        pump(1.0)
        widget = self.canvas_widget()
        if widget is None:
            self.write({"error": "no canvas widget"})
            return
        window.qwindow().activateWindow()
        widget.setFocus()
        QApplication.sendEvent(widget, QEvent(QEvent.Enter))
        pump(0.3)

        calibration = self.calibrate(document, node, widget)
        sx, sy = calibration["scale"]
        if abs(sx - 1) > 0.01 or abs(sy - 1) > 0.01:
            # Krita's 100 % depends on the document's and the screen's resolution: correct once.
            view.canvas().setZoomLevel(view.canvas().zoomLevel() * sx)
            pump(1.0)
            calibration = self.calibrate(document, node, widget)
            sx, sy = calibration["scale"]
        ox, oy = calibration["origin"]
        setup = {
            "setup": True,
            "canvas": widget.metaObject().className(),
            "widget": [widget.width(), widget.height()],
            "zoomLevel": view.canvas().zoomLevel(),
            "pixelsPerWidgetPixel": [sx, sy],
            "origin": [ox, oy],
            "dab": calibration["dab"],
            "tipDarknessEvery15px": calibration["profile"],
            "pumped": self.pumped,
            "preset": preset_name,
            "loadavg": os.getloadavg(),
        }
        self.write(setup)

        points = stroke_points()
        widget_points = [((x - ox) / sx, (y - oy) / sy) for x, y in points]
        # At 100 % the stroke covers the whole width and reaches from its last row's top edge to
        # the bottom of the document.
        expected = (0, int(min(y for _, y in points) - RADIUS), WIDTH, HEIGHT)
        for round_index in range(self.rounds):
            self.clear(node, 255)
            document.refreshProjection()
            document.waitForDone()
            pump(1.0)
            wall0, cpu0, gui0 = time.perf_counter(), time.process_time(), time.thread_time()
            stamp = 1000
            self.send(widget, QEvent.MouseButtonPress, widget_points[0], Qt.LeftButton, Qt.LeftButton, stamp)
            for point in widget_points[1:]:
                stamp += 4
                self.send(widget, QEvent.MouseMove, point, Qt.NoButton, Qt.LeftButton, stamp)
                if self.pumped:
                    QApplication.processEvents()
            self.send(widget, QEvent.MouseButtonRelease, widget_points[-1], Qt.LeftButton, Qt.NoButton, stamp)
            sent = time.perf_counter()
            document.waitForDone()
            wall1, cpu1, gui1 = time.perf_counter(), time.process_time(), time.thread_time()
            pump(0.5)
            self.write(
                {
                    "round": round_index,
                    "wall_s": wall1 - wall0,
                    "events_sent_s": sent - wall0,
                    "cpu_s": cpu1 - cpu0,
                    "gui_thread_cpu_s": gui1 - gui0,
                    "painted": painted_extent(node, True),
                    "expected": expected,
                    "loadavg": os.getloadavg(),
                }
            )
        document.setModified(False)
        pump(float(os.environ.get("ORVIA_KRITA_BENCH_HOLD", "0")))
