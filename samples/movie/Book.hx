// The built-in book movie: reads content/book.xml (the title, the page
// size and the page list) and shows the pages as an open book that fits
// whatever size the window has: the cover alone on the right, then pairs
// of pages, the back cover alone. Pages turn by a drag of a page's corner
// (the page folds after the pointer), a click on a page's outer edge, the
// arrow buttons, the thumbnails and the keys (Left and Right, Page Up and
// Page Down, Home and End); a double click or + and - zoom in and out, a
// drag moves the zoomed book; the corner button goes full screen. The page
// on show is remembered for the next time the book opens.
import Controls;
import Pages;
import flash.display.Sprite;
import flash.events.Event;
import flash.events.KeyboardEvent;
import flash.net.SharedObject;
import flash.net.URLLoader;
import flash.net.URLRequest;

// The page-turn sound, embedded from the generated book: a movie of
// version 10 cannot load a WAV file at run time.
@:sound("../book/content/sounds/flip.wav")
class FlipSound extends flash.media.Sound {}

class Book extends Sprite {
    static inline var BOOK_XML = "content/book.xml";
    static inline var CONTENT = "content/";

    var pages = new Pages();
    var view:SpreadView;
    var title = new Label();
    var counter = new Label();
    var previous:Arrow;
    var next:Arrow;
    var full = new FullScreenButton();
    var bands = new flash.display.Shape();
    var strip:ThumbStrip;
    var flip = new FlipSound();
    var memory:Memory;
    var aspect = 4 / 3;

    static function main() {
        flash.Lib.current.addChild(new Book());
    }

    function new() {
        super();
        view = new SpreadView(pages);
        view.changed = function(_) {
            flip.play();
            showState();
        };
        previous = new Arrow(-1, function() view.turnBy(-1));
        next = new Arrow(1, function() view.turnBy(1));
        strip = new ThumbStrip(pages, function(i) view.turnTo(SpreadView.spreadOf(i)));
        // Over a zoomed-in page, the title and the counter stand on darker bands.
        view.zoomed = function(z) bands.visible = z > 1;
        bands.visible = false;
        for (child in ([view, bands, title, counter, previous, next, strip, full] : Array<flash.display.DisplayObject>))
            addChild(child);
        pages.arrived = function() {
            view.redraw();
            strip.refresh();
        };
        counter.say("loading " + BOOK_XML);
        var loader = new URLLoader();
        loader.addEventListener(Event.COMPLETE, function(_) read(loader.data));
        loader.addEventListener(flash.events.IOErrorEvent.IO_ERROR, function(_) counter.say("cannot load " + BOOK_XML));
        loader.load(new URLRequest(BOOK_XML));
        addEventListener(Event.ADDED_TO_STAGE, function(_) {
            // The stage is the window: the layout follows its size.
            stage.scaleMode = flash.display.StageScaleMode.NO_SCALE;
            stage.align = flash.display.StageAlign.TOP_LEFT;
            stage.addEventListener(KeyboardEvent.KEY_DOWN, onKey);
            stage.addEventListener(Event.RESIZE, function(_) layout());
            stage.focus = stage;
            layout();
        });
    }

    function read(text:String) {
        var book = try Xml.parse(text).firstElement() catch (e:Dynamic) null;
        if (book == null) {
            counter.say("cannot read " + BOOK_XML);
            return;
        }
        var name = book.get("title");
        title.say(name == null ? "" : name);
        var w = Std.parseFloat(book.get("width"));
        var h = Std.parseFloat(book.get("height"));
        if (w > 0 && h > 0)
            aspect = w / h;
        for (page in book.elementsNamed("page")) {
            var image = page.get("image");
            var thumb = page.get("thumb");
            pages.add(image == null ? null : CONTENT + image, thumb == null ? null : CONTENT + thumb);
        }
        if (pages.list.length == 0) {
            counter.say("the book has no pages");
            return;
        }
        memory = new Memory(name, pages.list.length);
        view.show(SpreadView.spreadOf(memory.page()));
        pages.loadThumbs();
        strip.build();
        layout();
        showState();
    }

    function layout() {
        if (stage == null)
            return;
        var sw:Float = stage.stageWidth;
        var sh:Float = stage.stageHeight;
        var titleSize = Std.int(between(sh * 0.04, 13, 26));
        var counterSize = Std.int(between(sh * 0.027, 11, 18));
        var thumbH = between(sh * 0.08, 20, 60);
        var radius = between(sh * 0.045, 12, 32);
        var topBand = 10 + titleSize * 1.6 + 8;
        var bottomBand = counterSize * 1.6 + thumbH + 24;
        var side = 2 * radius + 24;
        var pageW = Math.max(10, Math.min((sw - 2 * side) / 2, (sh - topBand - bottomBand) * aspect));
        var pageH = pageW / aspect;
        var spineX = sw / 2;
        var top = topBand + (sh - topBand - bottomBand - pageH) / 2;
        view.place(spineX, top, pageW, pageH, sw, sh);
        title.fit(0, 10, sw, titleSize);
        counter.fit(0, sh - bottomBand + 6, sw, counterSize);
        previous.fit(spineX - pageW - radius - 12, top + pageH / 2, radius);
        next.fit(spineX + pageW + radius + 12, top + pageH / 2, radius);
        var button = titleSize * 1.5;
        full.fit(sw - button - 10, 10, button);
        strip.fit(sh - thumbH - 10, sw, thumbH, aspect);
        bands.graphics.clear();
        bands.graphics.beginFill(0x000000, 0.45);
        bands.graphics.drawRect(0, 0, sw, topBand);
        bands.graphics.drawRect(0, sh - bottomBand, sw, bottomBand);
        bands.graphics.endFill();
    }

    static function between(v:Float, low:Float, high:Float):Float {
        return Math.max(low, Math.min(high, v));
    }

    function onKey(e:KeyboardEvent) {
        switch (e.keyCode) {
            case 39, 34: // Right, Page Down
                view.turnBy(1);
            case 37, 33: // Left, Page Up
                view.turnBy(-1);
            case 36: // Home
                view.turnTo(0);
            case 35: // End
                view.turnTo(view.spreads() - 1);
            case 187, 107: // + (beside Backspace, on the keypad)
                view.zoomBy(1);
            case 189, 109: // -
                view.zoomBy(-1);
            default:
                if (e.charCode == "+".code)
                    view.zoomBy(1);
                else if (e.charCode == "-".code)
                    view.zoomBy(-1);
        }
    }

    // The counter ("page 1 of 20", "pages 2–3 of 20"), the framed
    // thumbnails, the arrows at the ends and the page kept for next time.
    function showState() {
        var on = view.pagesOf(view.spread);
        var first = on[0] >= 0 ? on[0] : on[1];
        var last = on[1] >= 0 ? on[1] : on[0];
        var total = pages.list.length;
        counter.say(first == last ? 'page ${first + 1} of $total' : 'pages ${first + 1}–${last + 1} of $total');
        strip.mark(first, last);
        previous.alpha = view.spread > 0 ? 1 : 0.35;
        next.alpha = view.spread < view.spreads() - 1 ? 1 : 0.35;
        memory.save(first);
    }
}

// The page on show, kept in a local shared object named after the book, so
// that the book opens there again (a reload, "Open it again", the next
// start). Where the host keeps none, the book opens at the cover.
class Memory {
    var store:SharedObject;

    public function new(title:String, pageCount:Int) {
        var safe = ~/[^A-Za-z0-9_-]+/g.replace(title == null ? "" : title, "_").substr(0, 60);
        try {
            store = SharedObject.getLocal("quirebook-" + safe + "-" + pageCount);
        } catch (e:Dynamic) {
            store = null;
        }
    }

    // The page (counted from 0) on show when the book was last open.
    public function page():Int {
        var p:Dynamic = store == null ? null : store.data.page;
        return Std.isOfType(p, Int) ? p : 0;
    }

    public function save(page:Int) {
        if (store == null || store.data.page == page)
            return;
        try {
            store.data.page = page;
            store.flush();
        } catch (e:Dynamic) {}
    }
}
