import flash.display.Bitmap;
import flash.display.Shape;
import flash.display.Sprite;
import flash.events.MouseEvent;
import flash.text.TextField;
import flash.text.TextFormat;
import flash.text.TextFormatAlign;

// A line of white text centred across its width.
class Label extends TextField {
    public function new() {
        super();
        selectable = false;
        mouseEnabled = false;
    }

    public function fit(x:Float, y:Float, w:Float, size:Int) {
        this.x = x;
        this.y = y;
        width = w;
        height = size * 1.6;
        defaultTextFormat = new TextFormat("_sans", size, 0xFFFFFF, true, null, null, null, null,
            TextFormatAlign.CENTER);
        setTextFormat(defaultTextFormat);
    }

    public function say(s:String) {
        text = s;
        setTextFormat(defaultTextFormat);
    }
}

// A round button with an arrow pointing in direction dir (-1 left, 1 right).
class Arrow extends Sprite {
    public static inline var COLOUR = 0xE8A317;

    var dir:Int;

    public function new(dir:Int, act:Void->Void) {
        super();
        this.dir = dir;
        buttonMode = true;
        addEventListener(MouseEvent.CLICK, function(_) act());
    }

    public function fit(cx:Float, cy:Float, r:Float) {
        x = cx;
        y = cy;
        graphics.clear();
        graphics.beginFill(COLOUR);
        graphics.drawCircle(0, 0, r);
        graphics.endFill();
        graphics.beginFill(0xFFFFFF);
        graphics.moveTo(r * 0.44 * dir, 0);
        graphics.lineTo(-r * 0.31 * dir, -r * 0.5);
        graphics.lineTo(-r * 0.31 * dir, r * 0.5);
        graphics.endFill();
    }
}

// The full-screen button: four corners. Where the host refuses full screen
// (a Flash control whose AllowFullScreen is off) it goes away.
class FullScreenButton extends Sprite {
    public function new() {
        super();
        buttonMode = true;
        addEventListener(MouseEvent.CLICK, function(_) toggle());
    }

    function toggle() {
        try {
            stage.displayState = stage.displayState == flash.display.StageDisplayState.NORMAL
                ? flash.display.StageDisplayState.FULL_SCREEN : flash.display.StageDisplayState.NORMAL;
        } catch (e:Dynamic) {
            visible = false;
        }
    }

    public function fit(x:Float, y:Float, size:Float) {
        this.x = x;
        this.y = y;
        var g = graphics;
        g.clear();
        g.beginFill(Arrow.COLOUR);
        g.drawRoundRect(0, 0, size, size, size / 4, size / 4);
        g.endFill();
        var a = size * 0.22;
        var b = size * 0.78;
        var l = size * 0.2;
        g.lineStyle(Math.max(2, size / 12), 0xFFFFFF);
        for (corner in [[a, a, 1, 1], [b, a, -1, 1], [a, b, 1, -1], [b, b, -1, -1]]) {
            g.moveTo(corner[0] + corner[2] * l, corner[1]);
            g.lineTo(corner[0], corner[1]);
            g.lineTo(corner[0], corner[1] + corner[3] * l);
        }
        g.lineStyle();
    }
}

// Every page's thumbnail in a row; a click goes to that page, the pages on
// show are framed. A row longer than the stage scrolls to keep them in view.
class ThumbStrip extends Sprite {
    static inline var GAP = 4;
    static inline var CELL = 0x2A5580;
    static inline var MIN_H = 24;

    var pages:Pages;
    var row = new Sprite();
    var frame = new Shape();
    var pictures:Array<Bitmap> = [];
    var cellW = 40.0;
    var cellH = 30.0;
    var viewW = 800.0;
    var first = 0;
    var last = 0;

    public function new(pages:Pages, go:Int->Void) {
        super();
        this.pages = pages;
        addChild(row);
        row.addChild(frame);
        addEventListener(MouseEvent.CLICK, function(_) {
            var i = Std.int(row.mouseX / (cellW + GAP));
            if (row.mouseX >= 0 && i < pictures.length && row.mouseX - i * (cellW + GAP) <= cellW)
                go(i);
        });
        buttonMode = true;
    }

    public function build() {
        for (i in 0...pages.list.length) {
            var picture = new Bitmap();
            pictures.push(picture);
            row.addChildAt(picture, row.numChildren - 1);
        }
    }

    // Cells at most `high` high, smaller where that lets the whole row fit,
    // never under MIN_H.
    public function fit(y:Float, viewW:Float, high:Float, aspect:Float) {
        var n = Math.max(1, pictures.length);
        var fitting = ((viewW - 2 * GAP) / n - GAP) / aspect;
        cellH = Math.max(Math.min(high, MIN_H), Math.min(high, fitting));
        this.y = y + high - cellH;
        this.viewW = viewW;
        cellW = this.cellH * aspect;
        var g = row.graphics;
        g.clear();
        for (i in 0...pictures.length) {
            g.beginFill(CELL);
            g.drawRect(i * (cellW + GAP), 0, cellW, cellH);
            g.endFill();
        }
        for (p in pictures)
            p.bitmapData = null;
        refresh();
        mark(first, last);
    }

    // Puts in the thumbnails that have arrived.
    public function refresh() {
        for (i in 0...pictures.length) {
            var p = pictures[i];
            var thumb = pages.list[i].thumb;
            if (p.bitmapData != null || thumb == null)
                continue;
            p.bitmapData = thumb;
            p.smoothing = true;
            var k = Math.min(cellW / thumb.width, cellH / thumb.height);
            p.scaleX = p.scaleY = k;
            p.x = i * (cellW + GAP) + (cellW - thumb.width * k) / 2;
            p.y = (cellH - thumb.height * k) / 2;
        }
    }

    // Frames the pages first..last (counted from 0).
    public function mark(first:Int, last:Int) {
        this.first = first;
        this.last = last;
        var step = cellW + GAP;
        frame.graphics.clear();
        frame.graphics.lineStyle(2, 0xFFFFFF);
        frame.graphics.drawRect(first * step - 2, -2, (last - first) * step + cellW + 4, cellH + 4);
        var total = pictures.length * step - GAP;
        if (total <= viewW - 2 * GAP) {
            row.x = (viewW - total) / 2;
        } else {
            var centre = (first + last + 1) * step / 2;
            row.x = Math.max(viewW - GAP - total, Math.min(GAP, viewW / 2 - centre));
        }
    }
}
