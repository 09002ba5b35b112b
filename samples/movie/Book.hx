// The sample book's movie: reads content/book.xml (title and page list),
// loads every page image and thumbnail by its relative address, and turns
// pages on a click of the arrow buttons or a thumbnail, on the Left and
// Right keys and on a drag of a lower page corner, with a short fold and
// the page-turn sound. "page N of M" stands under the page.
import flash.display.Sprite;
import flash.events.Event;
import flash.events.KeyboardEvent;
import flash.events.MouseEvent;
import flash.net.URLLoader;
import flash.net.URLRequest;
import flash.text.TextField;
import flash.text.TextFormat;
import flash.text.TextFormatAlign;

// The page-turn sound, embedded from the generated book: a movie of
// version 10 cannot load a WAV file at run time.
@:sound("../book/content/sounds/flip.wav")
class FlipSound extends flash.media.Sound {}

class Book extends Sprite {
    static inline var BOOK_XML = "content/book.xml";
    static inline var CONTENT = "content/";
    static inline var STAGE_W = 800;

    var pages:Array<PageEntry> = [];
    var current = 0;
    var title:TextField;
    var counter:TextField;
    var view:PageView;
    var strip:ThumbStrip;
    var flip = new FlipSound();

    static function main() {
        flash.Lib.current.addChild(new Book());
    }

    function new() {
        super();
        title = Label.make(0, 24, STAGE_W, 34, 24);
        counter = Label.make(0, 462, STAGE_W, 24, 16);
        addChild(title);
        addChild(counter);
        view = new PageView(PageView.LEFT, PageView.TOP, turnBy);
        addChild(view);
        addChild(new Arrow(80, 268, -1, function() turnBy(-1)));
        addChild(new Arrow(720, 268, 1, function() turnBy(1)));
        strip = new ThumbStrip(500, turnTo);
        addChild(strip);
        counter.text = "loading " + BOOK_XML;
        var loader = new URLLoader();
        loader.addEventListener(Event.COMPLETE, function(_) read(loader.data));
        loader.addEventListener(flash.events.IOErrorEvent.IO_ERROR,
            function(_) counter.text = "cannot load " + BOOK_XML);
        loader.load(new URLRequest(BOOK_XML));
        addEventListener(Event.ADDED_TO_STAGE, function(_) {
            // Centred where the host scales the stage (Haxe's start-up sets
            // it to the top left corner).
            stage.align = cast "";
            stage.addEventListener(KeyboardEvent.KEY_DOWN, onKey);
            stage.focus = stage;
        });
    }

    function read(text:String) {
        var book = Xml.parse(text).firstElement();
        title.text = book.get("title");
        for (page in book.elementsNamed("page"))
            pages.push(new PageEntry(CONTENT + page.get("image"), CONTENT + page.get("thumb")));
        if (pages.length == 0) {
            counter.text = "the book has no pages";
            return;
        }
        for (p in pages)
            p.load(function() pageLoaded(p));
        strip.show(pages);
        showCounter();
    }

    function pageLoaded(p:PageEntry) {
        if (p == pages[current])
            view.show(p.image);
        strip.mark(current);
    }

    function onKey(e:KeyboardEvent) {
        if (e.keyCode == 39)
            turnBy(1);
        else if (e.keyCode == 37)
            turnBy(-1);
    }

    function turnBy(step:Int) {
        turnTo(current + step);
    }

    // Turns to page index n (counted from 0); outside the book nothing happens.
    function turnTo(n:Int) {
        if (n < 0 || n >= pages.length || n == current || pages[n].image == null || pages[current].image == null)
            return;
        var forward = n > current;
        var from = pages[current].image;
        current = n;
        view.turn(from, pages[n].image, forward);
        flip.play();
        strip.mark(current);
        showCounter();
    }

    function showCounter() {
        counter.text = "page " + (current + 1) + " of " + pages.length;
    }
}

class PageEntry {
    public var imageUrl:String;
    public var thumbUrl:String;
    public var image:flash.display.BitmapData;
    public var thumb:flash.display.BitmapData;

    public function new(imageUrl, thumbUrl) {
        this.imageUrl = imageUrl;
        this.thumbUrl = thumbUrl;
    }

    public function load(done:Void->Void) {
        Picture.load(imageUrl, function(b) { image = b; done(); });
        Picture.load(thumbUrl, function(b) { thumb = b; done(); });
    }
}

class Picture {
    // Loads an image file and hands over its pixels.
    public static function load(url:String, done:flash.display.BitmapData->Void) {
        var loader = new flash.display.Loader();
        loader.contentLoaderInfo.addEventListener(Event.COMPLETE, function(_) {
            done(cast(loader.content, flash.display.Bitmap).bitmapData);
        });
        loader.contentLoaderInfo.addEventListener(flash.events.IOErrorEvent.IO_ERROR, function(_) {});
        loader.load(new URLRequest(url));
    }
}

class Label {
    public static function make(x:Float, y:Float, w:Float, h:Float, size:Int):TextField {
        var t = new TextField();
        t.x = x;
        t.y = y;
        t.width = w;
        t.height = h;
        t.selectable = false;
        t.mouseEnabled = false;
        t.defaultTextFormat = new TextFormat("_sans", size, 0xFFFFFF, true, null, null, null, null,
            TextFormatAlign.CENTER);
        return t;
    }
}

// A round button with an arrow pointing in direction dir (-1 left, 1 right).
class Arrow extends Sprite {
    public function new(cx:Float, cy:Float, dir:Int, act:Void->Void) {
        super();
        x = cx;
        y = cy;
        graphics.beginFill(0xE8A317);
        graphics.drawCircle(0, 0, 32);
        graphics.endFill();
        graphics.beginFill(0xFFFFFF);
        graphics.moveTo(14 * dir, 0);
        graphics.lineTo(-10 * dir, -16);
        graphics.lineTo(-10 * dir, 16);
        graphics.endFill();
        buttonMode = true;
        addEventListener(MouseEvent.CLICK, function(_) act());
    }
}

// The page on show. A turn lays the new page under a copy of the old one,
// which folds away towards the left edge (forward), or lays the new page over
// the old one and unfolds it from there (back). A drag that starts on a
// lower corner turns the page when it is let go a quarter of the page's
// width or more towards the other side.
class PageView extends Sprite {
    public static inline var LEFT = 200;
    public static inline var TOP = 110;
    static inline var W = 400;
    static inline var H = 300;
    static inline var CORNER = 90;
    static inline var STEP = 0.2;

    var under = new flash.display.Bitmap();
    var fold = new flash.display.Bitmap();
    var target = 0.0;
    var finish:Void->Void;
    var dragFrom = 0;
    var turnBy:Int->Void;

    public function new(left:Float, top:Float, turnBy:Int->Void) {
        super();
        x = left;
        y = top;
        this.turnBy = turnBy;
        graphics.beginFill(0xF4EFE1);
        graphics.drawRect(0, 0, W, H);
        graphics.endFill();
        addChild(under);
        addChild(fold);
        addEventListener(MouseEvent.MOUSE_DOWN, onDown);
    }

    public function show(page:flash.display.BitmapData) {
        if (finish == null)
            under.bitmapData = page;
    }

    public function turn(from:flash.display.BitmapData, to:flash.display.BitmapData, forward:Bool) {
        settle();
        if (forward) {
            under.bitmapData = to;
            fold.bitmapData = from;
            fold.scaleX = 1;
            animate(0, null);
        } else {
            under.bitmapData = from;
            fold.bitmapData = to;
            fold.scaleX = 0;
            animate(1, function() under.bitmapData = to);
        }
    }

    function animate(to:Float, then:Void->Void) {
        target = to;
        finish = function() {
            fold.bitmapData = null;
            if (then != null)
                then();
        };
        fold.visible = true;
        if (!hasEventListener(Event.ENTER_FRAME))
            addEventListener(Event.ENTER_FRAME, onFrame);
    }

    function onFrame(_) {
        var s = fold.scaleX;
        s = s < target ? Math.min(s + STEP, target) : Math.max(s - STEP, target);
        fold.scaleX = s;
        if (s == target)
            settle();
    }

    // Ends a running turn at once.
    function settle() {
        removeEventListener(Event.ENTER_FRAME, onFrame);
        var f = finish;
        finish = null;
        if (f != null)
            f();
    }

    function onDown(e:MouseEvent) {
        if (mouseY < H - CORNER)
            return;
        dragFrom = mouseX > W - CORNER ? 1 : mouseX < CORNER ? -1 : 0;
        if (dragFrom == 0)
            return;
        stage.addEventListener(MouseEvent.MOUSE_UP, onUp);
    }

    function onUp(e:MouseEvent) {
        stage.removeEventListener(MouseEvent.MOUSE_UP, onUp);
        var moved = mouseX - (dragFrom > 0 ? W : 0);
        if (dragFrom > 0 && moved < -W / 4)
            turnBy(1);
        else if (dragFrom < 0 && moved > W / 4)
            turnBy(-1);
        dragFrom = 0;
    }
}

// Every page's thumbnail in a row under the page; a click goes to that
// page, the current one is framed.
class ThumbStrip extends Sprite {
    static inline var GAP = 3;
    static inline var WIDTH = 780;

    var go:Int->Void;
    var size = 1.0;
    var frame = new flash.display.Shape();
    var cells:Array<flash.display.Bitmap> = [];

    public function new(top:Float, go:Int->Void) {
        super();
        y = top;
        this.go = go;
    }

    public function show(pages:Array<PageEntry>) {
        size = Math.min(80, (WIDTH - (pages.length - 1) * GAP) / pages.length);
        x = (800 - (pages.length * (size + GAP) - GAP)) / 2;
        for (i in 0...pages.length) {
            var cell = new Sprite();
            cell.x = i * (size + GAP);
            cell.graphics.beginFill(0x2A5580);
            cell.graphics.drawRect(0, 0, size, size * 0.75);
            cell.graphics.endFill();
            var picture = new flash.display.Bitmap();
            picture.smoothing = true;
            cells.push(picture);
            cell.addChild(picture);
            cell.buttonMode = true;
            cell.addEventListener(MouseEvent.CLICK, function(_) go(i));
            addChild(cell);
        }
        addChild(frame);
        this.pages = pages;
    }

    var pages:Array<PageEntry>;

    public function mark(current:Int) {
        for (i in 0...cells.length)
            if (cells[i].bitmapData == null && pages[i].thumb != null) {
                cells[i].bitmapData = pages[i].thumb;
                cells[i].smoothing = true;
                cells[i].width = size;
                cells[i].height = size * 0.75;
            }
        frame.graphics.clear();
        frame.graphics.lineStyle(2, 0xFFFFFF);
        frame.graphics.drawRect(current * (size + GAP) - 1, -1, size + 2, size * 0.75 + 2);
    }
}
