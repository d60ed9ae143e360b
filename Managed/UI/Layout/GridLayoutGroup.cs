namespace ZolvaEngine.UI
{
    // Children in a grid of equal cells: the column and row counts come from a fixed column count, a
    // fixed row count or the room available; cells fill row by row or column by column from one of
    // the four corners, and the occupied block is aligned in the padded area. Rows are counted
    // downwards from the top edge. It takes no extra room (flexible -1).
    public class GridLayoutGroup : LayoutGroup
    {
        public enum Corner
        {
            TopLeft = 0,
            TopRight = 1,
            BottomLeft = 2,
            BottomRight = 3
        }

        public enum Axis
        {
            Horizontal = 0,
            Vertical = 1
        }

        public enum Constraint
        {
            NoConstraint = 0,
            FixedColumns = 1,
            FixedRows = 2
        }

        [SerializeField] protected Corner m_StartCorner = Corner.TopLeft;
        [SerializeField] protected Axis m_StartAxis = Axis.Horizontal;
        [SerializeField] protected Vector2 m_CellSize = new Vector2(100, 100);
        [SerializeField] protected Vector2 m_Spacing = Vector2.zero;
        [SerializeField] protected Constraint m_Constraint = Constraint.NoConstraint;
        [SerializeField] protected int m_ConstraintCount = 2;

        // Absorbs float rounding where a division of counts should land on a whole number.
        const float k_CountTolerance = 0.001f;

        protected GridLayoutGroup()
        {
        }

        public Corner startCorner
        {
            get { return m_StartCorner; }
            set { SetProperty(ref m_StartCorner, value); }
        }

        public Axis startAxis
        {
            get { return m_StartAxis; }
            set { SetProperty(ref m_StartAxis, value); }
        }

        public Vector2 cellSize
        {
            get { return m_CellSize; }
            set { SetProperty(ref m_CellSize, value); }
        }

        public Vector2 spacing
        {
            get { return m_Spacing; }
            set { SetProperty(ref m_Spacing, value); }
        }

        public Constraint constraint
        {
            get { return m_Constraint; }
            set { SetProperty(ref m_Constraint, value); }
        }

        // At least 1.
        public int constraintCount
        {
            get { return m_ConstraintCount; }
            set { SetProperty(ref m_ConstraintCount, Mathf.Max(1, value)); }
        }

        public override void CalculateLayoutInputHorizontal()
        {
            base.CalculateLayoutInputHorizontal();
            int minColumns;
            int preferredColumns;
            if (m_Constraint == Constraint.FixedColumns)
            {
                minColumns = preferredColumns = m_ConstraintCount;
            }
            else if (m_Constraint == Constraint.FixedRows)
            {
                minColumns = preferredColumns = CountAcross(rectChildren.Count, m_ConstraintCount);
            }
            else
            {
                minColumns = 1;
                preferredColumns = Mathf.CeilToInt(Mathf.Sqrt(rectChildren.Count));
            }
            // The preferred total is not raised to the minimum: an empty unconstrained grid prefers
            // less than one cell.
            SetTotalsForAxis(padding.horizontal + (cellSize.x + spacing.x) * minColumns - spacing.x,
                             padding.horizontal + (cellSize.x + spacing.x) * preferredColumns - spacing.x, -1, 0);
        }

        // Runs after every width of the rebuild is set, so an unconstrained grid's rows follow the
        // width its parent has just given it.
        public override void CalculateLayoutInputVertical()
        {
            int rows;
            if (m_Constraint == Constraint.FixedColumns)
            {
                rows = CountAcross(rectChildren.Count, m_ConstraintCount);
            }
            else if (m_Constraint == Constraint.FixedRows)
            {
                rows = m_ConstraintCount;
            }
            else
            {
                int cellsPerRow = CellsThatFit(rectTransform.rect.size.x, padding.horizontal, cellSize.x, spacing.x, 1);
                rows = Mathf.CeilToInt(rectChildren.Count / (float)cellsPerRow);
            }
            float total = padding.vertical + (cellSize.y + spacing.y) * rows - spacing.y;
            SetTotalsForAxis(total, total, -1, 1);
        }

        public override void SetLayoutHorizontal()
        {
            PlaceCellsAlongAxis(0);
        }

        public override void SetLayoutVertical()
        {
            PlaceCellsAlongAxis(1);
        }

        // The horizontal pass only sizes the cells; the vertical pass, with every count known,
        // positions them.
        void PlaceCellsAlongAxis(int axis)
        {
            if (axis == 0)
            {
                for (int i = 0; i < rectChildren.Count; i++)
                {
                    RectTransform child = rectChildren[i];
                    m_Tracker.Add(this, child, DrivenTransformProperties.Anchors | DrivenTransformProperties.AnchoredPosition | DrivenTransformProperties.SizeDelta);
                    child.anchorMin = Vector2.up;
                    child.anchorMax = Vector2.up;
                    child.sizeDelta = cellSize;
                }
                return;
            }

            Vector2 size = rectTransform.rect.size;
            int count = rectChildren.Count;
            int cellsX;
            int cellsY;
            if (m_Constraint == Constraint.FixedColumns)
            {
                cellsX = Mathf.Max(1, m_ConstraintCount);
                cellsY = CountAcross(count, cellsX);
            }
            else if (m_Constraint == Constraint.FixedRows)
            {
                cellsY = Mathf.Max(1, m_ConstraintCount);
                cellsX = CountAcross(count, cellsY);
            }
            else
            {
                cellsX = CellsThatFit(size.x, padding.horizontal, cellSize.x, spacing.x, int.MaxValue);
                cellsY = CellsThatFit(size.y, padding.vertical, cellSize.y, spacing.y, int.MaxValue);
            }

            int cornerX = (int)startCorner % 2;
            int cornerY = (int)startCorner / 2;
            int cellsPerMainAxis;
            int actualCellCountX;
            int actualCellCountY;
            if (startAxis == Axis.Horizontal)
            {
                cellsPerMainAxis = Mathf.Max(1, cellsX);
                actualCellCountX = Mathf.Clamp(cellsX, 1, count);
                actualCellCountY = Mathf.Clamp(cellsY, 1, Mathf.CeilToInt(count / (float)cellsPerMainAxis));
            }
            else
            {
                cellsPerMainAxis = Mathf.Max(1, cellsY);
                actualCellCountY = Mathf.Clamp(cellsY, 1, count);
                actualCellCountX = Mathf.Clamp(cellsX, 1, Mathf.CeilToInt(count / (float)cellsPerMainAxis));
            }

            Vector2 requiredSpace = new Vector2(actualCellCountX * cellSize.x + (actualCellCountX - 1) * spacing.x,
                                                actualCellCountY * cellSize.y + (actualCellCountY - 1) * spacing.y);
            Vector2 startOffset = new Vector2(GetAlignedStartOffset(0, requiredSpace.x), GetAlignedStartOffset(1, requiredSpace.y));

            for (int i = 0; i < count; i++)
            {
                int positionX;
                int positionY;
                if (startAxis == Axis.Horizontal)
                {
                    positionX = i % cellsPerMainAxis;
                    positionY = i / cellsPerMainAxis;
                }
                else
                {
                    positionX = i / cellsPerMainAxis;
                    positionY = i % cellsPerMainAxis;
                }
                if (cornerX == 1)
                    positionX = actualCellCountX - 1 - positionX;
                if (cornerY == 1)
                    positionY = actualCellCountY - 1 - positionY;
                PlaceChildAlongAxis(rectChildren[i], 0, startOffset.x + (cellSize.x + spacing.x) * positionX, cellSize.x);
                PlaceChildAlongAxis(rectChildren[i], 1, startOffset.y + (cellSize.y + spacing.y) * positionY, cellSize.y);
            }
        }

        // Lines needed for count cells at perLine cells a line; a count below 1 counts as one cell a
        // line rather than dividing by zero.
        static int CountAcross(int count, int perLine)
        {
            return Mathf.CeilToInt(count / (float)Mathf.Max(1, perLine) - k_CountTolerance);
        }

        // Cells of one line that fit the length; whenNoStep when a cell and its spacing take no room.
        static int CellsThatFit(float length, float combinedPadding, float cell, float gap, int whenNoStep)
        {
            if (cell + gap <= 0)
                return whenNoStep;
            return Mathf.Max(1, Mathf.FloorToInt((length - combinedPadding + gap + k_CountTolerance) / (cell + gap)));
        }
    }
}
