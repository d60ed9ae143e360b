/*
 * Places the indicator at the origin with a size fixed at construction.
 */
#include "Platform/UIKit/UIActivityIndicatorView.h"

UIActivityIndicatorView::UIActivityIndicatorView(int64_t style)
    : UIView(CGRect{{0, 0}, style == 0 ? CGSize{37, 37} : CGSize{20, 20}}),
      m_Style(style)
{
}
