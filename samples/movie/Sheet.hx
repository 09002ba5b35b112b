import Pages;
import flash.display.Shape;
import flash.geom.Matrix;
import flash.geom.Point;

// The pages of a turn: the page left lying on the other side, the sheet
// that turns (its front and its back) and the page the sheet uncovers.
typedef TurnPages = {
    var lying:PageEntry;
    var front:PageEntry;
    var back:PageEntry;
    var under:PageEntry;
}

// Draws the open book: two page boxes either side of the spine, each page
// image fitted into its box with its proportions kept, on paper. A turn is
// drawn as a flat fold: the turning sheet's corner lies at a given point,
// the fold line halfway between it and the corner's place, the part beyond
// the fold shows the sheet's back, mirrored over the line.
//
// A turn is worked out in its own frame: the spine on x = 0, the turning
// page on 0..W, the corner at (W, 0) or (W, H). A turn back is the same
// turn seen in a mirror.
class Sheet extends Shape {
    static inline var PAPER = 0xF4EFE1;
    static inline var SHADOW = 0x000000;

    public var spineX = 0.0;
    public var top = 0.0;
    public var pageW = 1.0;
    public var pageH = 1.0;

    public function new() {
        super();
    }

    public function place(spineX:Float, top:Float, pageW:Float, pageH:Float) {
        this.spineX = spineX;
        this.top = top;
        this.pageW = pageW;
        this.pageH = pageH;
    }

    // Page box coordinates to the sheet's: side -1 the left page, 1 the right.
    function slot(side:Int):Matrix {
        return new Matrix(1, 0, 0, 1, side < 0 ? spineX - pageW : spineX, top);
    }

    // A turn's frame to the sheet's: dir 1 forward (the right page turns),
    // -1 back (the left page turns).
    function frame(dir:Int):Matrix {
        return new Matrix(dir, 0, 0, 1, spineX, top);
    }

    public function spread(left:PageEntry, right:PageEntry) {
        graphics.clear();
        shadows(left != null, right != null);
        paint(left, box(), slot(-1));
        paint(right, box(), slot(1));
        spine(left != null && right != null);
    }

    // The corner of the turning page at (px, py) in the turn's frame;
    // cornerY is where it started (0 top, pageH bottom). Gives the point
    // the corner could reach: the sheet stays joined at the spine.
    public function turn(pages:TurnPages, dir:Int, cornerY:Float, px:Float, py:Float):Point {
        var g = graphics;
        var W = pageW;
        var H = pageH;
        var toSheet = frame(dir);
        var toFrame = toSheet.clone();
        toFrame.invert();
        var turning = slot(dir);
        var lying = slot(-dir);
        var p = reach(cornerY, px, py);
        g.clear();
        shadows(dir > 0 ? pages.lying != null : pages.under != null, dir > 0 ? pages.under != null : pages.lying != null);
        paint(pages.lying, box(), lying);
        paint(pages.under, box(), turning);
        var dx = W - p.x;
        var dy = cornerY - p.y;
        var d = Math.sqrt(dx * dx + dy * dy);
        if (d < 0.5) {
            paint(pages.front, box(), turning);
            return p;
        }
        // The fold line: n . q = c, n pointing to the corner's place.
        var nx = dx / d;
        var ny = dy / d;
        var c = nx * (W + p.x) / 2 + ny * (cornerY + p.y) / 2;
        var sheet = Poly.rect(0, 0, W, H);
        var stays = Poly.cut(sheet, nx, ny, c);
        var folded = Poly.cut(sheet, -nx, -ny, -c);
        // The uncovered page darkens towards the fold.
        var shade = Poly.cut(folded, nx, ny, c + Math.min(d / 4, W / 16));
        fill(SHADOW, 0.14, Poly.move(shade, toSheet));
        var frontToFrame = turning.clone();
        frontToFrame.concat(toFrame);
        paintIn(pages.front, Poly.move(stays, toSheet), frontToFrame, toSheet);
        // The back lies where it would after a whole turn, on the other
        // side; folded over the line instead of over the spine.
        var mirror = Poly.mirror(nx, ny, c);
        var backToFrame = lying.clone();
        backToFrame.concat(toFrame);
        backToFrame.concat(new Matrix(-1, 0, 0, 1, 0, 0));
        backToFrame.concat(mirror);
        var flap = Poly.move(folded, mirror);
        paintIn(pages.back, Poly.move(flap, toSheet), backToFrame, toSheet);
        return p;
    }

    // The corner stays within a page's width of the spine point on its own
    // edge and within the diagonal of the other one.
    function reach(cornerY:Float, px:Float, py:Float):Point {
        var p = new Point(px, py);
        var near = new Point(0, cornerY);
        var far = new Point(0, pageH - cornerY);
        p = within(p, near, pageW);
        return within(p, far, Math.sqrt(pageW * pageW + pageH * pageH));
    }

    static function within(p:Point, centre:Point, radius:Float):Point {
        var d = Point.distance(p, centre);
        if (d <= radius)
            return p;
        return new Point(centre.x + (p.x - centre.x) * radius / d, centre.y + (p.y - centre.y) * radius / d);
    }

    function box():Array<Point> {
        return Poly.rect(0, 0, pageW, pageH);
    }

    function paint(page:PageEntry, poly:Array<Point>, toSheet:Matrix) {
        if (page != null)
            paintIn(page, Poly.move(poly, toSheet), toSheet, new Matrix());
    }

    // Paper over poly (sheet coordinates), then the page's image where it
    // covers poly. pageTo maps the page box to the frame, frameTo the frame
    // to the sheet.
    function paintIn(page:PageEntry, poly:Array<Point>, pageTo:Matrix, frameTo:Matrix) {
        if (poly.length < 3)
            return;
        var toSheet = pageTo.clone();
        toSheet.concat(frameTo);
        fill(PAPER, 1, poly);
        var image = page == null ? null : page.image;
        if (image == null)
            return;
        var k = Math.min(pageW / image.width, pageH / image.height);
        var w = image.width * k;
        var h = image.height * k;
        var place = new Matrix(k, 0, 0, k, (pageW - w) / 2, (pageH - h) / 2);
        place.concat(toSheet);
        var covered = Poly.within(poly, Poly.move(Poly.rect(0, 0, image.width, image.height), place));
        if (covered.length < 3)
            return;
        graphics.beginBitmapFill(image, place, false, true);
        Poly.trace(graphics, covered);
        graphics.endFill();
    }

    function fill(colour:UInt, alpha:Float, poly:Array<Point>) {
        if (poly.length < 3)
            return;
        graphics.beginFill(colour, alpha);
        Poly.trace(graphics, poly);
        graphics.endFill();
    }

    // The book's shadow on the background, under each page that is there.
    function shadows(left:Bool, right:Bool) {
        var off = Math.max(2, pageW / 100);
        if (left)
            fill(SHADOW, 0.25, Poly.rect(spineX - pageW + off, top + off, pageW, pageH));
        if (right)
            fill(SHADOW, 0.25, Poly.rect(spineX + off, top + off, pageW, pageH));
    }

    function spine(both:Bool) {
        if (!both)
            return;
        graphics.lineStyle(1, SHADOW, 0.35);
        graphics.moveTo(spineX, top);
        graphics.lineTo(spineX, top + pageH);
        graphics.lineStyle();
    }
}
