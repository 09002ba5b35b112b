import Pages;
import flash.display.Sprite;
import flash.events.Event;
import flash.events.MouseEvent;
import flash.geom.Point;

// A turn under way: the sheet of the spread on show turning towards
// spread `to`, its corner at (x, y) in the turn's frame (see Sheet).
class Turn {
    public var dir:Int;
    public var to:Int;
    public var cornerY:Float;
    public var pages:Sheet.TurnPages;
    public var x:Float;
    public var y:Float;

    public function new(dir:Int, to:Int, cornerY:Float, pages:Sheet.TurnPages, x:Float) {
        this.dir = dir;
        this.to = to;
        this.cornerY = cornerY;
        this.pages = pages;
        this.x = x;
        this.y = cornerY;
    }
}

// The open book and what the pointer does to it. Spread 0 is the cover
// alone on the right, spread s the pages 2s and 2s + 1 (counted from 1),
// the last one the back cover alone on the left when the page count is
// even. A press on a page's outer part grabs it: a drag folds it after the
// pointer, and on release it turns once its corner is past the page's
// middle or falls back; a click there turns it. A double click zooms in at
// the pointer or back out; zoomed in, a drag moves the book.
class SpreadView extends Sprite {
    public static var ZOOMS = [1.0, 2.0, 3.0, 4.0];
    static inline var EDGE = 0.2;           // of a page's width, where a press grabs it
    static inline var SLOP = 5;             // pixels a click may move
    static inline var DOUBLE_CLICK = 500;   // ms between the presses of a double click (the Windows default)
    static inline var TURN_FRAMES = 12;
    static inline var BACK_FRAMES = 8;

    public var spread(default, null) = 0;
    public var zoom(default, null) = 1.0;
    // A turn decided (by key, click or release): the spread that will be on show.
    public var changed:Int->Void = function(_) {};
    public var zoomed:Float->Void = function(_) {};

    var pages:Pages;
    var sheet = new Sheet();
    var content = new Sprite();
    var viewW = 800.0;
    var viewH = 600.0;
    var turn:Turn;
    var animation:Void->Bool;     // one frame of the running animation; false when over
    var pressAt:Point;
    var contentAt:Point;
    var grabSide = 0;
    var grabCorner = 0.0;
    var moved = false;
    var lastDown = -100000;
    var lastDownAt = new Point();

    public function new(pages:Pages) {
        super();
        this.pages = pages;
        content.addChild(sheet);
        addChild(content);
        addEventListener(MouseEvent.MOUSE_DOWN, onDown);
    }

    public function spreads():Int {
        return Std.int(pages.list.length / 2) + 1;
    }

    public static function spreadOf(page:Int):Int {
        return Std.int((page + 1) / 2);
    }

    // The pages of spread s, counted from 0; -1 where there is none.
    public function pagesOf(s:Int):Array<Int> {
        var n = pages.list.length;
        return [s == 0 ? -1 : 2 * s - 1, 2 * s < n ? 2 * s : -1];
    }

    function page(i:Int):PageEntry {
        return i < 0 ? null : pages.list[i];
    }

    public function place(spineX:Float, top:Float, pageW:Float, pageH:Float, viewW:Float, viewH:Float) {
        this.viewW = viewW;
        this.viewH = viewH;
        graphics.clear();
        graphics.beginFill(0, 0); // takes presses anywhere: a zoomed-in book reaches everywhere
        graphics.drawRect(0, 0, viewW, viewH);
        graphics.endFill();
        sheet.place(spineX, top, pageW, pageH);
        setZoom(zoom, new Point(viewW / 2, viewH / 2));
        redraw();
    }

    public function redraw() {
        if (turn == null) {
            var on = pagesOf(spread);
            sheet.spread(page(on[0]), page(on[1]));
        } else {
            var p = sheet.turn(turn.pages, turn.dir, turn.cornerY, turn.x, turn.y);
            turn.x = p.x;
            turn.y = p.y;
        }
    }

    // Spread s at once, without a turn.
    public function show(s:Int) {
        settle();
        spread = clampSpread(s);
        keepNear();
        redraw();
    }

    // Turns to spread s as a reader's hand would; false when there is no such spread.
    public function turnTo(s:Int, ?cornerY:Float):Bool {
        settle();
        if (s < 0 || s >= spreads() || s == spread)
            return false;
        var dir = s > spread ? 1 : -1;
        turn = makeTurn(dir, s, cornerY == null ? sheet.pageH : cornerY);
        complete(true);
        return true;
    }

    public function turnBy(step:Int):Bool {
        return turnTo(spread + step);
    }

    function clampSpread(s:Int):Int {
        return s < 0 ? 0 : s >= spreads() ? spreads() - 1 : s;
    }

    function makeTurn(dir:Int, to:Int, cornerY:Float):Turn {
        var now = pagesOf(spread);
        var next = pagesOf(to);
        var turning = dir > 0 ? 1 : 0;
        var lying = 1 - turning;
        return new Turn(dir, to, cornerY, {
            lying: page(now[lying]),
            front: page(now[turning]),
            back: page(next[lying]),
            under: page(next[turning])
        }, sheet.pageW);
    }

    // Images near what is on show stay loaded, what is on show first.
    function keepNear() {
        var wanted = [];
        var around = [spread, spread + 1, spread - 1, spread + 2, spread - 2];
        if (turn != null)
            around = [turn.to, spread, turn.to + 1, turn.to - 1].concat(around);
        for (s in around)
            if (s >= 0 && s < spreads())
                for (i in pagesOf(s))
                    if (i >= 0 && wanted.indexOf(i) < 0)
                        wanted.push(i);
        pages.keep(wanted);
    }

    // The running turn goes all the way over (lifting the corner on its
    // way when it starts flat, as after a click or key).
    function complete(lift:Bool) {
        var t = turn;
        spread = t.to;
        keepNear();
        changed(spread);
        run(t, -sheet.pageW, t.cornerY, lift ? sheet.pageH * 0.25 : 0, TURN_FRAMES);
    }

    function fallBack() {
        var t = turn;
        run(t, sheet.pageW, t.cornerY, 0, BACK_FRAMES);
    }

    // Moves the turn's corner to (x, y) in frames, eased; then the spread
    // on show is drawn flat.
    function run(t:Turn, x:Float, y:Float, lift:Float, frames:Int) {
        var fromX = t.x;
        var fromY = t.y;
        var up = t.cornerY > sheet.pageH / 2 ? -1 : 1;
        var frame = 0;
        animation = function() {
            frame++;
            var k = frame / frames;
            var e = 1 - (1 - k) * (1 - k);
            t.x = fromX + (x - fromX) * e;
            t.y = fromY + (y - fromY) * e + up * lift * Math.sin(Math.PI * k);
            if (frame >= frames) {
                turn = null;
                redraw();
                return false;
            }
            redraw();
            return true;
        };
        addEventListener(Event.ENTER_FRAME, onFrame);
        redraw();
    }

    function onFrame(_) {
        if (animation == null || !animation())
            stop();
    }

    function stop() {
        animation = null;
        removeEventListener(Event.ENTER_FRAME, onFrame);
    }

    // Ends a running turn at once.
    public function settle() {
        if (animation != null) {
            stop();
            turn = null;
            redraw();
        }
    }

    // --- the pointer -------------------------------------------------------

    // 1 on the outer part of the right page, -1 of the left one, when it can turn.
    function edgeSide(p:Point):Int {
        var W = sheet.pageW;
        if (p.y < sheet.top || p.y > sheet.top + sheet.pageH)
            return 0;
        var from = p.x - sheet.spineX;
        var on = pagesOf(spread);
        if (from >= W * (1 - EDGE) && from <= W && on[1] >= 0 && spread + 1 < spreads())
            return 1;
        if (from <= -W * (1 - EDGE) && from >= -W && on[0] >= 0 && spread > 0)
            return -1;
        return 0;
    }

    function pointer():Point {
        return new Point(stage.mouseX, stage.mouseY);
    }

    function onDown(_) {
        settle();
        var at = pointer();
        var now = flash.Lib.getTimer();
        var local = new Point(content.mouseX, content.mouseY);
        var side = edgeSide(local);
        var double = now - lastDown < DOUBLE_CLICK && Point.distance(at, lastDownAt) < 10;
        lastDown = now;
        lastDownAt = at;
        if (double && side == 0) {
            lastDown = -100000;
            setZoom(zoom > 1 ? 1 : 2, at);
            return;
        }
        pressAt = at;
        contentAt = new Point(content.x, content.y);
        grabSide = side;
        grabCorner = local.y < sheet.top + sheet.pageH / 2 ? 0 : sheet.pageH;
        moved = false;
        stage.addEventListener(MouseEvent.MOUSE_MOVE, onMove);
        stage.addEventListener(MouseEvent.MOUSE_UP, onUp);
    }

    function onMove(_) {
        var at = pointer();
        if (!moved && Point.distance(at, pressAt) > SLOP) {
            moved = true;
            if (zoom == 1 && grabSide != 0) {
                turn = makeTurn(grabSide, spread + grabSide, grabCorner);
                keepNear();
            }
        }
        if (!moved)
            return;
        if (turn != null) {
            // The corner keeps its offset from the pointer.
            turn.x = sheet.pageW + grabSide * (at.x - pressAt.x) / zoom;
            turn.y = grabCorner + (at.y - pressAt.y) / zoom;
            redraw();
        } else if (zoom > 1) {
            content.x = contentAt.x + at.x - pressAt.x;
            content.y = contentAt.y + at.y - pressAt.y;
            keepInView();
        }
    }

    function onUp(_) {
        stage.removeEventListener(MouseEvent.MOUSE_MOVE, onMove);
        stage.removeEventListener(MouseEvent.MOUSE_UP, onUp);
        if (!moved) {
            if (grabSide != 0)
                turnTo(spread + grabSide, grabCorner);
        } else if (turn != null) {
            if (turn.x < sheet.pageW / 2)
                complete(false);
            else
                fallBack();
        }
        grabSide = 0;
    }

    // --- zoom --------------------------------------------------------------

    public function zoomBy(step:Int) {
        var i = 0;
        while (i < ZOOMS.length - 1 && ZOOMS[i] < zoom - 0.01)
            i++;
        i = Std.int(Math.max(0, Math.min(ZOOMS.length - 1, i + step)));
        setZoom(ZOOMS[i], new Point(viewW / 2, viewH / 2));
    }

    // Zooms to z, keeping the point of the book under the stage point at where it is.
    function setZoom(z:Float, at:Point) {
        var x = (at.x - content.x) / zoom;
        var y = (at.y - content.y) / zoom;
        if (z != zoom)
            zoomed(z);
        zoom = z;
        content.scaleX = content.scaleY = z;
        content.x = at.x - x * z;
        content.y = at.y - y * z;
        keepInView();
    }

    // At 1 the book stands where it was laid out; zoomed in, it covers the
    // view as far as it can and never leaves it.
    function keepInView() {
        if (zoom == 1) {
            content.x = content.y = 0;
            return;
        }
        var W = sheet.pageW;
        content.x = range(content.x, viewW, sheet.spineX - W, 2 * W);
        content.y = range(content.y, viewH, sheet.top, sheet.pageH);
    }

    function range(at:Float, view:Float, from:Float, size:Float):Float {
        var a = view - (from + size) * zoom;
        var b = -from * zoom;
        return Math.max(Math.min(a, b), Math.min(Math.max(a, b), at));
    }
}
